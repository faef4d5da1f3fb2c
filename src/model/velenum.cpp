#include <Velmora/velobject.h>

namespace Velmora {

// Defined here so that the class's virtual table lives in the library.
VelEnum::~VelEnum() = default;

} // namespace Velmora
