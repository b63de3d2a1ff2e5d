/* TOVRIME.EXE: an MZ executable of the small model. The 32-byte header needs no relocation
 * entries: CS is the load segment itself and SS the data segment, both relocated by DOS from
 * the header's fields, and the start takes DS and ES from SS. Code and data each begin at offset
 * 0 of their own segment, so their address ranges overlap (ld --no-check-sections). */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x6000;  /* the scan's block of 16 KiB lives on it */

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                        /* "MZ" */
    SHORT(__image_size % 512)            /* bytes in the last page */
    SHORT((__image_size + 511) / 512)    /* pages of 512 bytes, header included */
    SHORT(0)                             /* relocation entries */
    SHORT(2)                             /* header paragraphs */
    SHORT(__extra_paragraphs)            /* the bss and the stack, beyond the file */
    SHORT(0xFFFF)                        /* as much as DOS has; the start gives it back (4Ah) */
    SHORT(__data_paragraph)              /* SS, relative to the load segment */
    SHORT(__stack_top)                   /* SP */
    SHORT(0)                             /* checksum, unused */
    SHORT(_start)                        /* IP */
    SHORT(0)                             /* CS, relative to the load segment */
    SHORT(0x1C)                          /* relocation table offset */
    SHORT(0)                             /* overlay number */
    LONG(0)
  }

  .text 0 : AT(32)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  __code_paragraphs = (SIZEOF(.text) + 15) / 16;
  __data_paragraph = __code_paragraphs;

  .data 0 : AT(32 + __code_paragraphs * 16)
  {
    /* Nothing at offset 0: no object's address is a null pointer. */
    LONG(0) LONG(0) LONG(0) LONG(0)
    *(.rodata .rodata.*)
    *(.data .data.* .data.rel.ro .data.rel.ro.*)
    . = ALIGN(16);
  }
  __image_size = 32 + __code_paragraphs * 16 + SIZEOF(.data);

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
    . = ALIGN(16);
  }
  __stack_bottom = .;
  __stack_top = __stack_bottom + STACK_SIZE;
  __extra_paragraphs = (__stack_top - SIZEOF(.data) + 15) / 16;
  /* Paragraphs the program keeps from its PSP on: the PSP, code, data, bss and stack. */
  programParagraphs = 16 + __code_paragraphs + (__stack_top + 15) / 16;

  /* A static constructor would never run: nothing calls one. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.* .preinit_array) }
  ASSERT(SIZEOF(.init_array) == 0, "TOVRIME.EXE: a static constructor, which nothing would run")
  ASSERT(SIZEOF(.text) <= 0x10000, "TOVRIME.EXE: the code is over 64 KiB")
  ASSERT(__stack_top <= 0xFFF0, "TOVRIME.EXE: data, bss and stack are over 64 KiB")

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*) }
}
