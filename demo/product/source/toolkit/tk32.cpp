// tk32.cpp - 32-bit allocation for the container toolkit
#include <tk/list.h>

void *_tk_allocate(unsigned long bytes);
