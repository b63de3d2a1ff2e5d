/* tovrime.bin's entry: a flat image in one 64 KiB segment (tiny model: CS = DS = ES = SS, every
 * address an offset from the image's first byte), started by the boot code of the media or by
 * any loader that places the image whole at a paragraph and jumps to its offset 200h.
 *
 * The entry's contract (offset 200h, a 2-byte jump to _start):
 *   CS:IP  any pair whose linear address is the image's first byte + 200h, the image on a
 *          paragraph boundary: 07C0:0200h-style and 0000:7E00h-style alike; the start makes it
 *          CS:0200h with CS the image's segment.
 *   DL     the BIOS drive the image came from: the medium whose pci.dbn is read, by int 13h.
 *   SS:SP  anything: the start sets its own stack at the segment's top, and DS and ES.
 *   Others no meaning; interrupts may be on or off.
 * The first sector (0-1FFh) holds nothing of the program: a loader's header may take 1F1h-1FFh,
 * and 202h-27Fh beside the jump. */
        .code16
        .section .text.head, "ax"
        .globl  imageStart
imageStart:
        .fill   0x200, 1, 0
        .globl  entryJump
entryJump:
        jmp     _start
        .org    0x202                   /* the jump is 2 bytes: the room after it is free */
        .org    0x280

#include "pcbios/processor_check.inc"
/* Up to processorChecked only 8086 instructions (pcbios/processor_check.inc). */
        .arch   i8086
        .globl  _start
_start:
        cli
        cld
        call    1f
1:      popw    %bx                     /* where 1b is in the segment the image was entered in */
        movw    %cs, %ax                /* DX:AX = CS * 16 + BX - 1b, the image's linear address */
        movw    %ax, %dx
        movb    $4, %cl
        shlw    %cl, %ax
        movb    $12, %cl
        shrw    %cl, %dx
        addw    %bx, %ax
        adcw    $0, %dx
        subw    $1b, %ax
        sbbw    $0, %dx
        movb    $4, %cl                 /* as a segment: DX:AX / 16 */
        shrw    %cl, %ax
        movb    $12, %cl
        shlw    %cl, %dx
        orw     %dx, %ax
        pushw   %ax
        movw    $canonical, %bx
        pushw   %bx
        lret
canonical:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movw    $__stack_top, %sp
        sti
        checkProcessor before386, processorChecked
before386:
        movw    $requires386, %si
        call    teletype
        movw    $keyPrompt, %si
        call    teletype
        jmp     waitForKeyAndBoot

/* The NUL-ended string at DS:SI through int 10h's teletype output, which works in every mode. */
teletype:
        lodsb
        testb   %al, %al
        jz      1f
        movb    $0x0E, %ah
        movw    $0x0007, %bx            /* page 0, grey where the mode has colours */
        pushw   %si
        int     $0x10
        popw    %si
        jmp     teletype
1:      ret

/* void waitForKeyAndBoot(void), never returning: the keys already waiting read away, one key
 * awaited, then int 18h, the BIOS's next boot device; int 19h, a new boot, where a BIOS's 18h
 * returns. 8086 instructions, for the refusal above comes here too. */
        .globl  waitForKeyAndBoot
waitForKeyAndBoot:
        sti
1:      movb    $0x01, %ah              /* a keystroke waiting? ZF clear when there is one */
        int     $0x16
        jz      2f
        movb    $0x00, %ah
        int     $0x16
        jmp     1b
2:      movb    $0x00, %ah
        int     $0x16
        int     $0x18
        int     $0x19
3:      hlt
        jmp     3b

        .section .rodata
requires386:
        .asciz  "Requires an 80386 or later\r\n"
        .globl  keyPrompt, keyPromptEnd
keyPrompt:
        .ascii  "Press any key to continue."
keyPromptEnd:
        .byte   0

        .section .text.head, "ax"
        .globl  processorChecked
processorChecked:
        .arch   generic32               /* every instruction of the 386 and later */
        movw    %ds, %cs:dataSegment    /* how the int 1Bh handler finds the data */
        movzwl  %sp, %esp               /* 32-bit addressing needs ESP's top 0 */
        movzbl  %dl, %edx
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorb    %al, %al
        addr32 rep stosb
        pushl   %edx
        calll   biosMain                /* never returns */
1:      hlt
        jmp     1b
        .section .note.GNU-stack, "", @progbits
