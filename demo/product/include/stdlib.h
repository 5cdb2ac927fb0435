/* stdlib.h - general utilities (demonstration excerpt) */
#ifndef __STDLIB_H
#define __STDLIB_H
#include <velmora.h>

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1

void *malloc(unsigned size);
void free(void *block);
void exit(int status);
int atoi(const char *text);
char *getenv(const char *name);

#endif
