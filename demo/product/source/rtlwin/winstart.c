/* winstart.c - start-up code of Windows programs */
#include <windows.h>

extern int PASCAL WinMain(HANDLE, HANDLE, LPSTR, int);

int _vlm_win_start(HANDLE instance, LPSTR command, int show)
{
    return WinMain(instance, 0, command, show);
}
