/* ROWS0.COM: the video BIOS's rows-minus-one byte (0040:0084h) set to 0, as a BIOS that does not
 * keep it leaves it; the screen then counts as 25 rows. */
        .code16
        .text
        .globl  _start
_start:
        pushw   %ds
        movw    $0x0040, %ax
        movw    %ax, %ds
        movb    $0, 0x84
        popw    %ds
        ret
        .section .note.GNU-stack, "", @progbits
