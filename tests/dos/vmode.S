/* VMODE.COM: the video mode of its command tail, two hex digits ("VMODE 12"), set through the
 * video BIOS (int 10h 00h), then the mode the BIOS reports (int 10h 0Fh) as " mode NN" and a line
 * end on QEMU's debug console (port E9h), so that the test knows the mode was in force. */
        .code16
        .text
        .globl  _start
_start:
        movw    $0x82, %si              /* the tail, after its blank */
        call    digit
        movb    %al, %ah
        shlb    $4, %ah
        call    digit
        orb     %ah, %al
        xorb    %ah, %ah
        int     $0x10
        movb    $0x0F, %ah
        int     $0x10
        movb    %al, %bl
        movw    $0xE9, %dx
        movw    $mode, %si
        movw    $6, %cx
1:      lodsb
        outb    %al, %dx
        loop    1b
        movb    %bl, %al
        shrb    $4, %al
        call    hex
        movb    %bl, %al
        call    hex
        movb    $'\n', %al
        outb    %al, %dx
        ret

digit:  lodsb                           /* 0-9, A-F or a-f at SI, as a number */
        subb    $'0', %al
        cmpb    $9, %al
        jbe     2f
        orb     $0x20, %al
        subb    $'a' - '0' - 10, %al
2:      ret

hex:    andb    $0x0F, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     3f
        addb    $'A' - '0' - 10, %al
3:      outb    %al, %dx
        ret

mode:   .ascii  " mode "
        .section .note.GNU-stack, "", @progbits
