/* The first 2048 bytes of the CD's no-emulation boot image, which is all the BIOS loads of it:
 * tovrime.bin follows them in the image, whose place and length the boot information table
 * (08h-3Fh, written by xorriso's -boot-info-table) gives. A CD is read by int 13h 42h in
 * sectors of 2048 bytes. */
#include "entry.inc"
        .code16
        .arch   i8086
        .text
        .globl  start
start:
        jmp     main
        .org    8
infoPrimaryVolume:
        .long   0
infoImageLba:
        .long   0                       /* the image's first sector, of 2048 bytes */
infoImageLength:
        .long   0                       /* in bytes */
infoChecksum:
        .long   0
        .org    64
main:
        enterAtZero
        movb    $1, useExtended
        movw    infoImageLba, %ax       /* the sector after this one */
        movw    infoImageLba + 2, %dx
        addw    $1, %ax
        adcw    $0, %dx
        movw    %ax, lba
        movw    %dx, lba + 2
        movw    infoImageLength, %ax    /* sectors after this one: (length - 1) / 2048 */
        movw    infoImageLength + 2, %dx
        subw    $1, %ax
        sbbw    $0, %dx
        movw    $11, %cx
1:      shrw    %dx
        rcrw    %ax
        loop    1b
        movw    %ax, count
        movw    $0x80, sectorParagraphs
        movw    $16, perCall
        jmp     loadAndEnter

#include "load.inc"

        .org    2048
