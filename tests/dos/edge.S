/* EDGE.COM: the BIOS's cursor of page 0 put at row 25, column 80 (int 10h 02h), one past the last
 * row and column of an 80x25 screen. */
        .code16
        .text
        .globl  _start
_start:
        movw    $0x0200, %ax
        xorw    %bx, %bx
        movw    $0x1950, %dx
        int     $0x10
        ret
        .section .note.GNU-stack, "", @progbits
