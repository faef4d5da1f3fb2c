/*
 * Returns the version string fixed when the library was compiled.
 */
#include <Velmora/velmora_global.h>

namespace Velmora {

const char *velmoraVersion() noexcept
{
    return VELMORA_VERSION_STR;
}

} // namespace Velmora
