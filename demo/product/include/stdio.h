/* stdio.h - standard input and output (demonstration excerpt) */
#ifndef __STDIO_H
#define __STDIO_H
#include <velmora.h>

#define EOF      (-1)
#define BUFSIZ   512
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

typedef struct _vlm_file FILE;
typedef unsigned size_t;

extern FILE _vlm_streams[];
#define stdin  (&_vlm_streams[0])
#define stdout (&_vlm_streams[1])
#define stderr (&_vlm_streams[2])

int printf(const char *format, ...);
int fprintf(FILE *stream, const char *format, ...);
int puts(const char *text);
FILE *fopen(const char *name, const char *mode);
int fclose(FILE *stream);
size_t fread(void *buffer, size_t size, size_t count, FILE *stream);
size_t fwrite(const void *buffer, size_t size, size_t count, FILE *stream);

#endif
