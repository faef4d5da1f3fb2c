// A client of the installed library: includes every public header and uses
// a little of each subsystem.
#include <Velmora/VelBaseApi>
#include <Velmora/VelEnum>
#include <Velmora/VelHttpFileElement>
#include <Velmora/VelHttpRequestInput>
#include <Velmora/VelHttpRequestWorker>
#include <Velmora/VelObject>
#include <Velmora/VelServerConfiguration>
#include <Velmora/VelServerVariable>
#include <Velmora/velconversion.h>

#include <cstdio>
#include <cstring>

int main()
{
    if (std::strcmp(Velmora::velmoraVersion(), VELMORA_VERSION_STR) != 0) {
        std::fprintf(stderr, "version mismatch: %s\n", Velmora::velmoraVersion());
        return 1;
    }
    std::printf("Velmora %s\n", Velmora::velmoraVersion());
    return 0;
}
