#ifndef VELMORA_GENERATOR_CPPTYPES_H
#define VELMORA_GENERATOR_CPPTYPES_H

#include "../planning/modelplan.h"

#include <QtCore/qstring.h>

#include <functional>

namespace Velmora::Generator {

// The C++ type that holds a value of type; modelName names the class of a
// model by its index in the plan, as the file being written spells it.
QString cppTypeName(const TypeRef &type, const std::function<QString(int model)> &modelName);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_CPPTYPES_H
