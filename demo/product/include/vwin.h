/* vwin.h - Velmora helpers for Windows programs */
#ifndef __VWIN_H
#define __VWIN_H
#include <windows.h>

HWND vwin_main_window(void);
void vwin_status(LPSTR text);

#endif
