// The image's entry on x86-64, before any compiled code runs: the firmware calls it as it would
// efi_main (Microsoft x64 convention: the image handle in RCX, the system table in RDX). UEFI
// starts an x86-64 application with SSE enabled, but not every firmware does (Debian's x86-64
// U-Boot leaves CR4.OSFXSR clear), and there the first SSE instruction raises #UD; the compiled
// code's own prologues save XMM6-XMM15 with SSE moves. An application runs at the firmware's
// privilege (ring 0), so where SSE is off this turns it on for the run and puts CR0 and CR4
// back before returning.
  .text
  .globl efi_start
  .hidden efi_start
  .type efi_start, @function
efi_start:
  mov %cr4, %rax
  bt $9, %rax                 // CR4.OSFXSR: SSE already usable
  jc efi_main                 // RCX, RDX and the return address as the firmware left them
  push %rbx
  push %r12
  sub $40, %rsp               // the callee's 32-byte home area; RSP 16-byte aligned at the call
  mov %rax, %r12
  or $0x600, %rax             // OSFXSR and OSXMMEXCPT
  mov %rax, %cr4
  mov %cr0, %rbx
  mov %rbx, %rax
  and $~0xc, %rax             // EM and TS off: SSE instructions run rather than trap
  or $0x2, %rax               // MP on
  mov %rax, %cr0
  movl $0x1f80, 32(%rsp)      // MXCSR as after reset: every exception masked, round to nearest
  ldmxcsr 32(%rsp)
  call efi_main
  mov %rbx, %cr0
  mov %r12, %cr4
  add $40, %rsp
  pop %r12
  pop %rbx
  ret
  .size efi_start, . - efi_start

  .section .note.GNU-stack, "", @progbits
