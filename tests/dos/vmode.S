/* VMODE.COM: the video mode of its command tail set through the video BIOS, then the mode in
 * force reported as " mode " and the tail's digits, and a line end, on QEMU's debug console (port
 * E9h), so that the test knows the mode was set. Two hex digits ("VMODE 12") are a BIOS mode (int
 * 10h 00h, read back with 0Fh); three ("VMODE 101") a VESA mode (int 10h 4F02h, read back with
 * 4F03h). */
        .code16
        .text
        .globl  _start
_start:
        movw    $0x82, %si              /* the tail, after its blank */
        xorw    %bx, %bx
        xorw    %cx, %cx
        movb    0x80, %cl
        decw    %cx                     /* the digits, without the blank */
        movw    %cx, %di
1:      call    digit
        shlw    $4, %bx
        orb     %al, %bl
        loop    1b
        cmpw    $3, %di
        je      vesa
        movw    %bx, %ax                /* AH 00h: set mode AL */
        int     $0x10
        movb    $0x0F, %ah
        int     $0x10
        xorb    %ah, %ah
        movw    %ax, %bx
        jmp     report
vesa:   movw    $0x4F02, %ax
        int     $0x10
        movw    $0x4F03, %ax
        int     $0x10
        cmpw    $0x004F, %ax
        je      report
        xorw    %bx, %bx                /* no VESA BIOS: no mode to report */
report: movw    $0xE9, %dx
        movw    $mode, %si
        movw    $6, %cx
2:      lodsb
        outb    %al, %dx
        loop    2b
        movw    %di, %cx                /* as many digits as the tail had, the first on top */
3:      pushw   %cx
        decw    %cx
        shlw    $2, %cx
        movw    %bx, %ax
        shrw    %cl, %ax
        call    hex
        popw    %cx
        loop    3b
        movb    $'\n', %al
        outb    %al, %dx
        ret

digit:  lodsb                           /* 0-9, A-F or a-f at SI, as a number */
        subb    $'0', %al
        cmpb    $9, %al
        jbe     4f
        orb     $0x20, %al
        subb    $'a' - '0' - 10, %al
4:      ret

hex:    andb    $0x0F, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     5f
        addb    $'A' - '0' - 10, %al
5:      outb    %al, %dx
        ret

mode:   .ascii  " mode "
        .section .note.GNU-stack, "", @progbits
