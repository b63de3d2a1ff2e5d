/* TOVRIME.EXE's entry, its way back to DOS, the one primitive that raises a software interrupt,
 * and the handlers of interrupts 1Bh (Ctrl+Break), 23h (DOS's Ctrl+C exit) and 24h (critical
 * error). Small model: CS holds the code; DS = ES = SS the data, the bss and the stack. DOS sets
 * CS:IP and SS:SP from the MZ header; DS and ES point at the PSP until the start sets them. */
        .code16
        .section .text.start, "ax"
        .globl  _start
/* Up to processorChecked only 8086 instructions: on an 8086 or a 286 the first 32-bit one would
 * hang the machine instead of refusing. FLAGS bits 12-15 tell them apart in real mode: an 8086
 * or 80186 keeps them all set, a 286 keeps them all clear, a 386 lets a program set them. */
        .arch   i8086
_start:
        cld
        pushf
        popw    %bx                     /* the flags as DOS left them */
        movw    %bx, %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      before386               /* bits 12-15 stayed set: an 8086 or 80186 */
        movw    %bx, %ax
        orw     $0xF000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %bx
        popf
        testw   $0xF000, %ax
        jnz     processorChecked        /* some could be set: a 386 or later */
before386:
        pushw   %ss
        popw    %ds                     /* the data segment; ES keeps the PSP */
        movw    $requires386, %dx
        movb    $0x09, %ah
        int     $0x21
        movb    $0x30, %ah              /* DOS 1 answers AL 0 and has no 4Ch */
        int     $0x21
        cmpb    $2, %al
        jb      1f
        movw    $0x4C01, %ax
        int     $0x21
1:      pushw   %es                     /* INT 20h at PSP:0, which ends a program on DOS 1 */
        xorw    %ax, %ax
        pushw   %ax
        lret
        .section .rodata
requires386:
        .ascii  "Requires an 80386 or later\r\n$"
        .section .text.start, "ax"
        .globl  processorChecked
processorChecked:
        .arch   generic32               /* every instruction of the 386 and later */
        movw    %ds, %dx                /* the PSP, for the memory calls and the exit */
        movw    %ss, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %cs:dataSegment    /* how the interrupt handlers find the data */
        movzwl  %sp, %esp               /* DOS set SP only: 32-bit addressing needs ESP's top 0 */
        movzwl  %dx, %edx
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorb    %al, %al
        addr32 rep stosb
        pushl   %edx
        calll   dosMain                 /* returns the exit status in AL */
        movb    $0x4C, %ah
        int     $0x21

/* DOS 1 has no 4Ch: its end of a program is INT 20h in the PSP, which the far return reaches. */
        .globl  endFromPsp
endFromPsp:
        movw    4(%esp), %ax
        pushw   %ax
        pushw   $0
        lretw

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

/* INT 23h, DOS's Ctrl+C exit: an IRET tells DOS to go on with the call it was in. */
        .globl  onDosBreak
onDosBreak:
        iretw

/* INT 24h: the device error code (DI's low byte) is noted and the call is failed (AL 3), or on
 * DOS 2, which cannot fail a call, ignored (AL 0). */
        .globl  onCriticalError
onCriticalError:
        pushw   %ds
        movw    %cs:dataSegment, %ds
        movw    %di, %ax
        movb    $1, %ah                 /* noted */
        movw    %ax, criticalError
        movb    criticalAnswer, %al
        popw    %ds
        iretw

        .globl  dataSegment
dataSegment:
        .word   0
        .section .note.GNU-stack, "", @progbits
