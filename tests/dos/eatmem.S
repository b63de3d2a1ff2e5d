/* EATMEM.COM: stays resident with all of the memory DOS gave it but the last 80 KiB, so that
 * the next program finds room to load but not for much more. */
        .code16
        .text
        .globl  _start
_start:
        movw    0x02, %dx               /* the PSP: the segment past the program's memory */
        movw    %cs, %ax
        subw    %ax, %dx                /* paragraphs DOS gave */
        subw    $80 * 64, %dx           /* 80 KiB in paragraphs of 16 bytes */
        movw    $0x3100, %ax            /* terminate and stay resident, ERRORLEVEL 0 */
        int     $0x21
        .section .note.GNU-stack, "", @progbits
