/* What real mode under the BIOS needs of assembly, for DOS and for the BIOS-booted program alike:
 * the one primitive that raises a software interrupt and the handler of interrupt 1Bh
 * (Ctrl+Break). The caller's stack segment is its data segment (DS = SS), and its start stores
 * that segment in dataSegment, where the handler finds it through CS. */
        .code16
        .arch   generic32
/* void raiseInterrupt(uint32_t vector, Processor* cpu): what INT does, through the vector given
 * (offset in the low word, segment in the high word): the registers loaded from the processor
 * image (ECX whole, the rest 16 bits wide, so their upper halves stay as they are), the flags
 * pushed with the carry clear, the far call, and everything stored back. The image's layout is
 * core/registers.h's Processor: flags 0, AX 2, BX 4, ECX 8, DX 12, SI 14, DI 16, BP 18, DS 20,
 * ES 22 (real_mode.h checks it). */
        .text
        .globl  raiseInterrupt
raiseInterrupt:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        /* es 0, ds 2, edi 4, esi 8, ebx 12, ebp 16, return 20, vector 24, cpu 28 */
        movl    28(%esp), %ebx
        pushl   %ebx                    /* the image, at 4(%esp) once the vector is pushed */
        pushl   28(%esp)                /* the vector, at (%esp) */
        movw    2(%ebx), %ax
        movl    8(%ebx), %ecx
        movw    12(%ebx), %dx
        movw    14(%ebx), %si
        movw    16(%ebx), %di
        movw    18(%ebx), %bp
        movw    22(%ebx), %es
        pushw   20(%ebx)
        movw    4(%ebx), %bx
        popw    %ds
        clc
        pushfw
        cli
        lcallw  *%ss:2(%esp)            /* the handler's IRET takes the flags pushed above */
        cld
        pushfw
        pushw   %ds
        pushw   %bx
        movzwl  %sp, %esp
        movw    %ss, %bx                /* the program's data segment is its stack segment */
        movw    %bx, %ds
        /* bx 0, ds 2, flags 4, vector 6, image 10 */
        movl    10(%esp), %ebx
        movw    %ax, 2(%ebx)
        popw    %ax
        movw    %ax, 4(%ebx)
        popw    %ax
        movw    %ax, 20(%ebx)
        popw    %ax
        movw    %ax, 0(%ebx)
        movl    %ecx, 8(%ebx)
        movw    %dx, 12(%ebx)
        movw    %si, 14(%ebx)
        movw    %di, 16(%ebx)
        movw    %bp, 18(%ebx)
        movw    %es, 22(%ebx)
        addl    $8, %esp
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

/* The handlers run on whatever stack and data segment the interrupted code had. */

/* INT 1Bh, called by the BIOS's keyboard handler on Ctrl+Break: the request is noted, nothing
 * is passed on to DOS. The BIOS has set bit 7 of its break flag (0040:0071h) first, which DOS
 * would act on in its next call with "^C" and INT 23h: it is cleared at once. */
        .globl  onCtrlBreak
onCtrlBreak:
        pushw   %ds
        pushw   $0x0040
        popw    %ds
        andb    $0x7F, 0x71
        movw    %cs:dataSegment, %ds
        movb    $1, breakRequest
        popw    %ds
        iretw

        .globl  dataSegment
dataSegment:
        .word   0
        .section .note.GNU-stack, "", @progbits
