/* TEXT.COM: its command tail (after the blank) written through the video BIOS's teletype
 * output, with no line end, so that the next program starts with the cursor inside a row. */
        .code16
        .text
        .globl  _start
_start:
        xorw    %cx, %cx
        movb    0x80, %cl               /* the tail's length, in the PSP */
        movw    $0x81, %si
        cld
        jcxz    2f
        lodsb                           /* the blank after the command's name */
        decw    %cx
1:      jcxz    2f
        lodsb
        movb    $0x0E, %ah
        xorw    %bx, %bx
        int     $0x10
        decw    %cx
        jmp     1b
2:      ret
        .section .note.GNU-stack, "", @progbits
