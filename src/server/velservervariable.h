#ifndef VELSERVERVARIABLE_H
#define VELSERVERVARIABLE_H

#include <Velmora/velmora_global.h>

#endif // VELSERVERVARIABLE_H
