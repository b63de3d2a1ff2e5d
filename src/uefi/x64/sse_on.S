// The image's entry after gnu-efi's relocation, before any compiled code runs: the link wraps
// efi_main (--wrap=efi_main) so that crt0 calls this first. UEFI starts an x86-64 application
// with SSE enabled, but not every firmware does (Debian's x86-64 U-Boot leaves CR4.OSFXSR clear),
// and there the first SSE instruction raises #UD. An application runs at the firmware's
// privilege (ring 0), so where SSE is off it turns it on for the run and puts CR0 and CR4 back
// before returning.
  .text
  .globl __wrap_efi_main
  .type __wrap_efi_main, @function
__wrap_efi_main:
  mov %cr4, %rax
  bt $9, %rax                 // CR4.OSFXSR: SSE already usable
  jc __real_efi_main          // the image handle and system table still in RDI and RSI
  push %rbx
  push %r12
  sub $8, %rsp                // RSP 16-byte aligned at the call, as the ABI wants
  mov %rax, %r12
  or $0x600, %rax             // OSFXSR and OSXMMEXCPT
  mov %rax, %cr4
  mov %cr0, %rbx
  mov %rbx, %rax
  and $~0xc, %rax             // EM and TS off: SSE instructions run rather than trap
  or $0x2, %rax               // MP on
  mov %rax, %cr0
  movl $0x1f80, (%rsp)        // MXCSR as after reset: every exception masked, round to nearest
  ldmxcsr (%rsp)
  call __real_efi_main
  mov %rbx, %cr0
  mov %r12, %cr4
  add $8, %rsp
  pop %r12
  pop %rbx
  ret
  .size __wrap_efi_main, . - __wrap_efi_main

  .section .note.GNU-stack, "", @progbits
