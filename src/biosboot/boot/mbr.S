/* The MBR code of the stick and of the hybrid ISO written to a stick: loads tovrime.bin from the
 * sectors scripts/boot-image names at 1B0h (the first, a dword of 512-byte blocks) and 1B4h (how
 * many, a word), by int 13h 42h where 41h says the BIOS has it, else by 02h with 08h's geometry.
 * 440 bytes of code and fields; the disk signature and the partition table follow. */
#include "entry.inc"
        .code16
        .arch   i8086
        .text
        .globl  start
start:
        enterAtZero
        movw    programLba, %ax
        movw    %ax, lba
        movw    programLba + 2, %ax
        movw    %ax, lba + 2
        movw    programSectors, %ax
        movw    %ax, count
        movw    $0x20, sectorParagraphs
        movw    $64, perCall
        movb    $0x41, %ah
        movw    $0x55AA, %bx
        int     $0x13
        jc      1f
        cmpw    $0xAA55, %bx
        jne     1f
        testb   $1, %cl                 /* the extended disk access calls */
        jz      1f
        movb    $1, useExtended
        jmp     loadAndEnter
1:      movb    $0, useExtended
        movb    $0x08, %ah
        movb    drive, %dl
        pushw   %es
        int     $0x13
        popw    %es
        jc      bootError
        movb    %cl, %al
        andw    $0x3F, %ax
        jz      bootError
        movw    %ax, sectorsPerTrack
        movb    %dh, %al
        xorb    %ah, %ah
        incw    %ax
        movw    %ax, heads
        jmp     loadAndEnter

#include "load.inc"

        .org    0x1B0
programLba:
        .long   0
programSectors:
        .word   0
        .org    0x1B8
