#ifndef VELBASEAPI_H
#define VELBASEAPI_H

#include <Velmora/velmora_global.h>

#endif // VELBASEAPI_H
