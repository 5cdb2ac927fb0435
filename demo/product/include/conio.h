/* conio.h - console input and output (demonstration excerpt) */
#ifndef __CONIO_H
#define __CONIO_H

int getch(void);
int kbhit(void);
int cprintf(const char *format, ...);
void gotoxy(int column, int row);
void clrscr(void);

#endif
