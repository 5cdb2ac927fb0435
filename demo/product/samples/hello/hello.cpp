// hello.cpp - the first program
#include <stdio.h>

int main()
{
    printf("Hello from Velmora C++ 3.00\n");
    return 0;
}
