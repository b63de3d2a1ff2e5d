/* TSC.COM, the DOS benchmark's clock: its command tail, then the time-stamp counter (RDTSC) as
 * 16 hexadecimal digits and a line end, on QEMU's debug console (port E9h). Under -icount the
 * counter advances with the guest's instructions, whatever the host's load. */
        .code16
        .text
        .globl  _start
_start:
        rdtsc
        movl    %eax, %edi
        movl    %edx, %ebx
        cld
        movw    $0xE9, %dx
        xorw    %cx, %cx
        movb    0x80, %cl
        movw    $0x81, %si
1:      jcxz    2f
        lodsb
        outb    %al, %dx
        decw    %cx
        jmp     1b
2:      movb    $' ', %al
        outb    %al, %dx
        call    hex8
        movl    %edi, %ebx
        call    hex8
        movb    $'\n', %al
        outb    %al, %dx
        ret

/* EBX as 8 hexadecimal digits on port DX. */
hex8:   movw    $8, %cx
3:      roll    $4, %ebx
        movb    %bl, %al
        andb    $0x0F, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     4f
        addb    $'A' - '0' - 10, %al
4:      outb    %al, %dx
        loop    3b
        ret
        .section .note.GNU-stack, "", @progbits
