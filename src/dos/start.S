/* TOVRIME.EXE's entry, its way back to DOS, and the handlers of interrupts 23h (DOS's Ctrl+C
 * exit) and 24h (critical error). Small model: CS holds the code; DS = ES = SS the data, the
 * bss and the stack. DOS sets CS:IP and SS:SP from the MZ header; DS and ES point at the PSP
 * until the start sets them. */
        .code16
        .section .text.start, "ax"
        .globl  _start
#include "pcbios/processor_check.inc"
/* Up to processorChecked only 8086 instructions (pcbios/processor_check.inc). */
        .arch   i8086
_start:
        cld
        checkProcessor before386, processorChecked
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

/* The handlers run on whatever stack and data segment the interrupted code had; the one of int
 * 1Bh is pcbios/interrupts.S's. */

        .text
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

        .section .note.GNU-stack, "", @progbits
