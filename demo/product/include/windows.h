/* windows.h - Windows interface (demonstration excerpt) */
#ifndef __WINDOWS_H
#define __WINDOWS_H

#define PASCAL _pascal
#define FAR _far
typedef unsigned int HANDLE;
typedef unsigned int HWND;
typedef char FAR *LPSTR;

int PASCAL MessageBox(HWND owner, LPSTR text, LPSTR caption, unsigned type);

#endif
