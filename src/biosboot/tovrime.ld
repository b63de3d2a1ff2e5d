/* tovrime.bin: a flat image of the tiny model. Code, data, bss and stack share one segment from
 * the image's first byte; the loader puts the file at a paragraph and the start takes that
 * segment for CS, DS, ES and SS. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x8000;  /* the scan's block of 16 KiB and the reader's 8 KiB live on it */

SECTIONS
{
  .text 0 :
  {
    KEEP(*(.text.head))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data :
  {
    *(.data .data.* .data.rel.ro .data.rel.ro.*)
    . = ALIGN(16);
  }
  __image_size = .;

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
    . = ALIGN(16);
  }
  __stack_top = . + STACK_SIZE;
  /* Paragraphs the program takes from its segment on: image, bss and stack. */
  programParagraphs = (__stack_top + 15) / 16;

  /* A static constructor would never run: nothing calls one. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.* .preinit_array) }
  ASSERT(SIZEOF(.init_array) == 0, "tovrime.bin: a static constructor, which nothing would run")
  ASSERT(__stack_top <= 0xFFF0, "tovrime.bin: code, data, bss and stack are over 64 KiB")

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*) }
}
