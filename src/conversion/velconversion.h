#ifndef VELCONVERSION_H
#define VELCONVERSION_H

#include <Velmora/velmora_global.h>

#endif // VELCONVERSION_H
