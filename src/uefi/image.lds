/* The static PIE that scripts/lib/efi-pe turns into the PE image: linked at 0, its first page left
   for the PE headers, then one load segment per set of rights, each on a page of its own: code
   (read, execute), constants with the relocation table (read), data (read, write). The firmware
   applies the relocations through the PE image's .reloc before the program runs, so everything
   it patches (the GOT, vtables, tables of pointers) lies in the writable segment. */
PHDRS {
  text PT_LOAD FLAGS(5);
  rodata PT_LOAD FLAGS(4);
  data PT_LOAD FLAGS(6);
  dynamic PT_DYNAMIC FLAGS(6);
}
SECTIONS {
  . = 0x1000;
  /* The PLT stays empty: every symbol is local, and a jump slot relocation would be refused. */
  .text : { *(.text .text.*) *(.plt .plt.got .iplt) } :text
  . = ALIGN(4096);
  .rodata : { *(.rodata .rodata.* .srodata .srodata.*) } :rodata
  .dynsym : { *(.dynsym) } :rodata
  .dynstr : { *(.dynstr) } :rodata
  .hash : { *(.hash) } :rodata
  .gnu.hash : { *(.gnu.hash) } :rodata
  .rela.dyn : { *(.rela.*) } :rodata
  .rel.dyn : { *(.rel.*) } :rodata
  .relr.dyn : { *(.relr.*) } :rodata
  . = ALIGN(4096);
  .data : {
    *(.data.rel.ro .data.rel.ro.*) *(.got .got.plt .igot .igot.plt)
    *(.data .data.* .sdata .sdata.*)
  } :data
  /* Kept, for scripts/lib/efi-pe to refuse: nothing before UEFI would run them. */
  .init_array : { KEEP(*(.init_array .init_array.* .ctors .ctors.*)) } :data
  .dynamic : { *(.dynamic) } :data :dynamic
  .bss : { *(.dynbss .sbss .sbss.* .bss .bss.* COMMON) } :data
  /* Unwind tables, notes and the assembler's attributes: nothing in the image reads them. Any
     other section fails the link (--orphan-handling=error) rather than land somewhere unplanned. */
  /DISCARD/ : {
    *(.note .note.* .comment .eh_frame .eh_frame_hdr .sframe .interp .gnu.version*)
    *(.riscv.attributes)
  }
}
