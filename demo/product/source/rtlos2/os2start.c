/* os2start.c - start-up code of OS/2 programs */
#include <os2.h>

extern int main(int argc, char **argv);

void _vlm_os2_start(int argc, char **argv)
{
    DosExit(1, main(argc, argv));
}
