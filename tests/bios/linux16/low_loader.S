/* A boot sector that starts the program as a Linux loader would, but just below 1000:0000h, so
 * that the image overlaps the place it moves itself to and the move runs from its end: reads
 * the SECTORS sectors after itself (int 13h AH=42h) to 0F00:0000h, writes type_of_loader FFh
 * ("undefined") as every loader of the protocol writes its own, and jumps to 0F20:0000h with
 * interrupts off, no initrd. Built by tests/bios/linux16/build-loader. */
        .code16
        .arch   i8086
        .section .text, "ax"
        .globl  start
start:
        cli
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    %ax, %ss
        movw    $0x7C00, %sp
        sti
        movw    $packet, %si
        movb    $0x42, %ah
        int     $0x13
        jc      .
        movw    $0x0F00, %ax
        movw    %ax, %ds
        movb    $0xFF, 0x210
        cli
        ljmp    $0x0F20, $0
        .balign 4
packet:
        .byte   16, 0
        .word   SECTORS                 /* sectors */
        .word   0, 0x0F00               /* to 0F00:0000h */
        .long   1, 0                    /* from LBA 1 */
        .org    510
        .word   0xAA55
