/* A stand-in for the BIOS program that tells, on COM1, the state a Linux loader starts it in:
 * the header the program carries (src/biosboot/linux_header.inc), then at its entry the load
 * segment, DS, ES, SS, SP, FLAGS' IF and the fields the loader wrote, as one line
 * "linux16 entry: ...". Then int 19h, as the program does after its key. Built by
 * tests/bios/linux16/build with SETUP_SECTS sectors after the first. */
        .code16
        .arch   i8086
        .section .text, "ax"
        .globl  _start
_start:
#include "../../../src/biosboot/linux_header.inc"
        LINUX_BOOT_HEADER probeEntry
/* CS = load segment + 20h, as the protocol has it: the image's own segment for CS first. */
probeEntry:
        pushf
        pushw   %ax
        movw    %cs, %ax
        subw    $0x20, %ax
        pushw   %ax
        movw    $canonical, %ax
        pushw   %ax
        lret
canonical:
        popw    %ax
        pushw   %ss
        movw    %sp, %ax
        addw    $4, %ax                 /* SP as the loader left it, before FLAGS and SS */
        pushw   %ax
        pushw   %es
        pushw   %ds
        pushw   %cs
        pushw   %cs
        popw    %ds
        movw    $entryText, %si
        call    putText
        movw    $5, %cx                 /* segment, DS, ES, SP, SS: as pushed, last first */
        movw    $names, %si
1:      call    putText                 /* SI then past the name's NUL: the next name */
        popw    %ax
        call    putWord
        loop    1b
        popw    %ax                     /* FLAGS */
        call    putText
        movb    $'0', %al
        testw   $0x0200, %ax
        jz      2f
        movb    $'1', %al
2:      call    putByte
        movw    $loaderText, %si
        call    putText
        movb    linux_type_of_loader, %al
        call    putHalf
        movw    $flagsText, %si
        call    putText
        movb    linux_loadflags, %al
        call    putHalf
        movw    $heapText, %si
        call    putText
        movw    linux_heap_end_ptr, %ax
        call    putWord
        movw    $lineText, %si
        call    putText
        movw    $linux_cmd_line_ptr, %bx
        call    putLong
        movw    $imageText, %si
        call    putText
        movw    $linux_ramdisk_image, %bx
        call    putLong
        movw    $sizeText, %si
        call    putText
        movw    $linux_ramdisk_size, %bx
        call    putLong
        movw    $endText, %si
        call    putText
        sti
        int     $0x19
3:      hlt
        jmp     3b

putLong:                                /* the 32-bit word at DS:BX */
        movw    2(%bx), %ax
        call    putWord
        movw    (%bx), %ax
putWord:
        pushw   %ax
        movb    %ah, %al
        call    putHalf
        popw    %ax
putHalf:                                /* AL as two hex digits */
        pushw   %ax
        pushw   %cx
        movb    $4, %cl
        shrb    %cl, %al
        call    putDigit
        popw    %cx
        popw    %ax
putDigit:
        andb    $0x0F, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     putByte
        addb    $'A' - '9' - 1, %al
putByte:                                /* AL to COM1, once it can take it */
        pushw   %ax
        pushw   %dx
        movb    %al, %ah
        movw    $0x3FD, %dx
4:      inb     %dx, %al
        testb   $0x20, %al
        jz      4b
        movw    $0x3F8, %dx
        movb    %ah, %al
        outb    %al, %dx
        popw    %dx
        popw    %ax
        ret
putText:                                /* the NUL-ended text at DS:SI */
        lodsb
        testb   %al, %al
        jz      5f
        call    putByte
        jmp     putText
5:      ret

entryText:      .asciz  "linux16 entry:"
names:          .asciz  " seg="
                .asciz  " ds="
                .asciz  " es="
                .asciz  " sp="
                .asciz  " ss="
                .asciz  " if="
loaderText:     .asciz  " loader="
flagsText:      .asciz  " loadflags="
heapText:       .asciz  " heap_end="
lineText:       .asciz  " cmdline="
imageText:      .asciz  " ramdisk="
sizeText:       .asciz  "+"
endText:        .asciz  "\r\n"
