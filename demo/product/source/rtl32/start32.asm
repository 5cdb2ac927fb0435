; start32.asm - start-up code of 32-bit programs
        .386
        .model  flat
        extrn   _main:near
        public  _start
        .code
_start: call    _main
        mov     ah, 4Ch
        int     21h
        end     _start
