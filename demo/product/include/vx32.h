/* vx32.h - services of the 32-bit DOS extender */
#ifndef __VX32_H
#define __VX32_H

void *vx32_alloc_real(unsigned bytes);
void vx32_free_real(void *block);
unsigned long vx32_linear(void *pointer);

#endif
