/* string.h - string functions (demonstration excerpt) */
#ifndef __STRING_H
#define __STRING_H

unsigned strlen(const char *text);
char *strcpy(char *to, const char *from);
char *strcat(char *to, const char *from);
int strcmp(const char *a, const char *b);
void *memcpy(void *to, const void *from, unsigned count);
void *memset(void *block, int value, unsigned count);

#endif
