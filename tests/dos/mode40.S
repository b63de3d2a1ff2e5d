/* MODE40.COM: the video BIOS's 40-column colour text mode (int 10h, mode 1), which clears the
 * screen and homes the cursor. */
        .code16
        .text
        .globl  _start
_start:
        movw    $0x0001, %ax
        int     $0x10
        ret
        .section .note.GNU-stack, "", @progbits
