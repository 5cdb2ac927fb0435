/* vx286.h - services of the 286 DOS extender */
#ifndef __VX286_H
#define __VX286_H

unsigned vx286_selector(unsigned segment);
int vx286_version(void);

#endif
