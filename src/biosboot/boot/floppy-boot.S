/* The floppy's boot sector: tovrime.bin fills the FAT's reserved sectors after this one, so the
 * BPB that mformat writes (from 0Bh) says where it is and how the disk is laid out: sectors 1 to
 * the reserved count minus 1, read by int 13h 02h with the BPB's sectors per track and heads. */
#include "entry.inc"
        .code16
        .arch   i8086
        .text
        .globl  start
start:
        jmp     main
        nop
        .ascii  "TOVRIME "              /* the OEM name */
        .org    0x3E                    /* the BPB, FAT12's extended fields included */
        .set    bpbReserved, 0x7C0E
        .set    bpbSectorsPerTrack, 0x7C18
        .set    bpbHeads, 0x7C1A
main:
        enterAtZero
        movb    $0, useExtended
        movw    $1, lba
        movw    $0, lba + 2
        movw    bpbReserved, %ax
        decw    %ax
        movw    %ax, count
        movw    $0x20, sectorParagraphs
        movw    $64, perCall
        movw    bpbSectorsPerTrack, %ax
        movw    %ax, sectorsPerTrack
        movw    bpbHeads, %ax
        movw    %ax, heads
        jmp     loadAndEnter

#include "load.inc"

        .org    0x1FE
        .byte   0x55, 0xAA
