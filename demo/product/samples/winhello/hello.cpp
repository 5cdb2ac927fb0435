// hello.cpp - a first Windows program
#include <windows.h>

int PASCAL WinMain(HANDLE instance, HANDLE previous, LPSTR command, int show)
{
    MessageBox(0, "Hello from Velmora C++", "Velmora", 0);
    return 0;
}
