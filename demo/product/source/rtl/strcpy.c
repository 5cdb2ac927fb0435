/* strcpy.c - copy a string */
#include <string.h>

char *strcpy(char *to, const char *from)
{
    char *start = to;

    while ((*to++ = *from++) != 0)
        ;
    return start;
}
