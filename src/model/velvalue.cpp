#include <Velmora/velvalue.h>

namespace Velmora {

// Defined here so that the class's virtual table lives in the library.
VelValue::~VelValue() = default;

} // namespace Velmora
