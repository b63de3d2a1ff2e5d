/* READER.COM, the floor of the DOS benchmark: PCI.DBN of the current directory read to its end
 * through DOS's handle calls (INT 21h 3Fh) in blocks of 16 KiB, or as many KiB as the command
 * tail says (1 to 56), and nothing else. The byte count goes to QEMU's debug console (port E9h)
 * as " read HHHHHHHH", so that the host can tell that the whole file was read. */
        .code16
        .text
        .globl  _start
_start:
        cld
        xorw    %cx, %cx
        movb    0x80, %cl               /* the tail's length, in the PSP */
        movw    $0x81, %si
        xorw    %bx, %bx                /* KiB, from the tail's digits */
1:      jcxz    2f
        lodsb
        decw    %cx
        subb    $'0', %al
        cmpb    $9, %al
        ja      1b                      /* blanks and anything else */
        imulw   $10, %bx
        xorb    %ah, %ah
        addw    %ax, %bx
        jmp     1b
2:      testw   %bx, %bx
        jnz     3f
        movw    $16, %bx
3:      cmpw    $56, %bx
        jbe     4f
        movw    $56, %bx
4:      shlw    $10, %bx
        movw    %bx, block
        movw    $0x3D00, %ax            /* open, read only */
        movw    $name, %dx
        int     $0x21
        jc      fail
        movw    %ax, %bx
        xorl    %edi, %edi              /* bytes read */
5:      movb    $0x3F, %ah
        movw    block, %cx
        movw    $buffer, %dx
        int     $0x21
        jc      fail
        movzwl  %ax, %eax
        addl    %eax, %edi
        testw   %ax, %ax
        jnz     5b
        movb    $0x3E, %ah              /* close */
        int     $0x21
        movw    $done, %si
        call    text
        movl    %edi, %ebx
        movw    $8, %cx
6:      roll    $4, %ebx
        movb    %bl, %al
        andb    $0x0F, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     7f
        addb    $'A' - '0' - 10, %al
7:      outb    %al, %dx
        loop    6b
        movb    $'\n', %al
        outb    %al, %dx
        movw    $0x4C00, %ax
        int     $0x21
fail:   movw    $failed, %si
        call    text
        movw    $0x4C01, %ax
        int     $0x21

/* The text at SI, up to its 0, on port E9h; DX is left at E9h. */
text:   movw    $0xE9, %dx
8:      lodsb
        testb   %al, %al
        jz      9f
        outb    %al, %dx
        jmp     8b
9:      ret

name:   .asciz  "PCI.DBN"
done:   .asciz  " read "
failed: .asciz  " read failed\n"
        .balign 2
block:  .word   0
        .balign 16
buffer:
        .section .note.GNU-stack, "", @progbits
