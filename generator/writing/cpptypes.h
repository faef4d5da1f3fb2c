#ifndef VELMORA_GENERATOR_CPPTYPES_H
#define VELMORA_GENERATOR_CPPTYPES_H

#include "../planning/modelplan.h"

#include <QtCore/qset.h>
#include <QtCore/qstring.h>

#include <functional>

namespace Velmora::Generator {

// The C++ type that holds a value of type; modelName names the class of a
// model by its index in the plan, as the file being written spells it.
QString cppTypeName(const TypeRef &type, const std::function<QString(int model)> &modelName);

// Adds the headers that declare the types the spelling of type names, models
// aside, to headers, as include paths (QtCore/qjsonobject.h,
// Velmora/velhttpfileelement.h): a generated header includes what it uses.
void addTypeHeaders(const TypeRef &type, QSet<QString> &headers);

// The #include lines of headers: the library's first, then Qt's, each group
// sorted, a blank line between them.
QString includeBlock(const QSet<QString> &headers);

// True for the types an argument takes by value (numbers and bool); the
// others are passed as a const reference.
bool passedByValue(const TypeRef &type);

// How an argument of type, spelled typeName, is declared, ending where the
// argument's name follows: "qint64 " or "const QString &".
QString argumentType(const TypeRef &type, const QString &typeName);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_CPPTYPES_H
