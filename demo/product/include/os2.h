/* os2.h - OS/2 interface (demonstration excerpt) */
#ifndef __OS2_H
#define __OS2_H
#include <os2def.h>

USHORT APIENTRY DosBeep(USHORT frequency, USHORT duration);
USHORT APIENTRY DosSleep(ULONG milliseconds);

#endif
