/* dos.h - DOS interface (demonstration excerpt) */
#ifndef __DOS_H
#define __DOS_H

struct WORDREGS { unsigned ax, bx, cx, dx, si, di, cflag, flags; };
struct BYTEREGS { unsigned char al, ah, bl, bh, cl, ch, dl, dh; };
union REGS { struct WORDREGS x; struct BYTEREGS h; };

int intdos(union REGS *in, union REGS *out);
int int86(int number, union REGS *in, union REGS *out);
void _dos_getdrive(unsigned *drive);

#endif
