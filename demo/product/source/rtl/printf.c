/* printf.c - formatted output to stdout */
#include <stdio.h>
#include <stdarg.h>

int _vlm_format(FILE *stream, const char *format, va_list args);

int printf(const char *format, ...)
{
    va_list args;
    int written;

    va_start(args, format);
    written = _vlm_format(stdout, format, args);
    va_end(args);
    return written;
}
