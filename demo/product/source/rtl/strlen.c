/* strlen.c - length of a string */
#include <string.h>

unsigned strlen(const char *text)
{
    const char *end = text;

    while (*end)
        ++end;
    return (unsigned)(end - text);
}
