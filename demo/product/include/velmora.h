/* velmora.h - Velmora C++ 3.00 version and target macros */
#ifndef __VELMORA_H
#define __VELMORA_H

#define __VELMORA__      0x0300
#define __VELMORA_REV__  5

#if defined(__OS2__)
#  define _VLM_TARGET "OS/2"
#elif defined(_WINDOWS)
#  define _VLM_TARGET "Windows"
#elif defined(__FLAT__)
#  define _VLM_TARGET "DOS 32-bit"
#else
#  define _VLM_TARGET "DOS 16-bit"
#endif

#endif
