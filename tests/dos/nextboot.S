/* NEXTBOOT.COM, the end of a BIOS-booted program played under DOS, so that the BIOS media's test
 * can prove its own screen reading, key and hand-back on a FreeDOS floppy: "Press any key to
 * continue." through the video BIOS's teletype output, the keys already waiting read away, one
 * key awaited, then int 18h (int 19h where it returns). */
        .code16
        .text
        .globl  _start
_start:
        cld
        movw    $prompt, %si
1:      lodsb
        testb   %al, %al
        jz      2f
        movb    $0x0E, %ah
        xorw    %bx, %bx
        int     $0x10
        jmp     1b
2:      movb    $0x01, %ah              /* a key waiting? */
        int     $0x16
        jz      3f
        xorb    %ah, %ah                /* read it away */
        int     $0x16
        jmp     2b
3:      xorb    %ah, %ah
        int     $0x16
        int     $0x18
        int     $0x19
prompt: .asciz  "Press any key to continue."
        .section .note.GNU-stack, "", @progbits
