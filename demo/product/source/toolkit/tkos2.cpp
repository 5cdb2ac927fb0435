// tkos2.cpp - OS/2 semaphores for the container toolkit
#include <os2.h>

void _tk_lock(void);
void _tk_unlock(void);
