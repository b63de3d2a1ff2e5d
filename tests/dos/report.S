/* REPORT.COM, the DOS test's line to its host, on QEMU's debug console (port E9h): the command
 * tail, then the vectors of interrupts 1Bh, 23h and 24h as SSSS:OOOO, then a line end.
 * "REPORT rc=2" then halts the machine, its screen left as the run before it left it; any other
 * tail returns to DOS. */
        .code16
        .text
        .globl  _start
_start:
        cld
        movw    $0xE9, %dx
        xorw    %cx, %cx
        movb    0x80, %cl               /* the tail's length, in the PSP */
        movw    $0x81, %si
1:      jcxz    2f
        lodsb
        outb    %al, %dx
        decw    %cx
        jmp     1b
2:      xorw    %ax, %ax
        movw    %ax, %es                /* the vector table */
        movw    $0x1B * 4, %di
        call    vector
        movw    $0x23 * 4, %di
        call    vector
        movw    $0x24 * 4, %di
        call    vector
        movb    $'\n', %al
        outb    %al, %dx
        cmpb    $'r', 0x82              /* "rc=" after the tail's blank */
        je      halt
        ret
halt:   cli
3:      hlt
        jmp     3b

/* " SSSS:OOOO" of the vector at ES:DI. */
vector: movb    $' ', %al
        outb    %al, %dx
        movw    %es:2(%di), %bx
        call    hex4
        movb    $':', %al
        outb    %al, %dx
        movw    %es:(%di), %bx
        call    hex4
        ret

hex4:   movw    $4, %cx
4:      rolw    $4, %bx
        movb    %bl, %al
        andb    $0x0F, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     5f
        addb    $'A' - '0' - 10, %al
5:      outb    %al, %dx
        loop    4b
        ret
        .section .note.GNU-stack, "", @progbits
