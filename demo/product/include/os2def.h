/* os2def.h - basic OS/2 types (demonstration excerpt) */
#ifndef __OS2DEF_H
#define __OS2DEF_H

typedef unsigned short USHORT;
typedef unsigned long ULONG;
#define APIENTRY _pascal _far

#endif
