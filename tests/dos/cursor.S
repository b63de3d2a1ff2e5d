/* CURSOR.COM: the BIOS's cursor of page 0 put at row 200, column 200 (int 10h 02h), off any
 * screen, as a program may leave it. */
        .code16
        .text
        .globl  _start
_start:
        movw    $0x0200, %ax
        xorw    %bx, %bx
        movw    $0xC8C8, %dx
        int     $0x10
        ret
        .section .note.GNU-stack, "", @progbits
