/* The probe as a flat file of 1 + SETUP_SECTS sectors, CS:0000 its first byte. */
OUTPUT_FORMAT(binary)
SECTIONS {
  . = 0;
  .text : { *(.text) . = ALIGN(512); }
  /DISCARD/ : { *(.note*) *(.eh_frame) }
}
__linux_setup_sects = SETUP_SECTS;
