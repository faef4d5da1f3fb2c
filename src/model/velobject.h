#ifndef VELOBJECT_H
#define VELOBJECT_H

#include <Velmora/velmora_global.h>

#endif // VELOBJECT_H
