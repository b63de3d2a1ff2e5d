/*
 * Runs one software interrupt from the register block and stores the returned registers over it;
 * ECX alone is also kept in the processor image between calls.
 */
#include "dos/bios_interrupts.h"

#include "dos/real_mode.h"

namespace tovrime::dos {
namespace {

// A 16-bit load into a 32-bit register keeps its upper half.
std::uint32_t low16(std::uint32_t reg, std::uint16_t value) {
  // With ECX 00020000h and CX 0001h the result is 00020001h.
  return (reg & 0xFFFF0000U) | value;
}

}  // namespace

void BiosInterrupts::callInterrupt(std::uint8_t number, Processor& cpu, RegisterBlock& block) {
  RealModeRegisters regs;
  regs.eax = block.ax;
  regs.ebx = block.bx;
  regs.ecx = low16(cpu.ecx, block.cx);
  regs.edx = block.dx;
  regs.esi = block.si;
  regs.edi = block.di;
  regs.ebp = block.bp;
  regs.ds = block.ds;
  regs.es = block.es;
  // When this returns false, both the block and the kept ECX stay as they were.
  if (!softwareInterrupt(number, regs)) {
    return;
  }
  cpu.ecx = regs.ecx;
  block.flags = regs.flags;
  block.ax = regs.ax();
  block.bx = regs.bx();
  block.cx = regs.cx();
  block.dx = regs.dx();
  block.si = static_cast<std::uint16_t>(regs.esi);
  block.di = static_cast<std::uint16_t>(regs.edi);
  block.bp = static_cast<std::uint16_t>(regs.ebp);
  block.ds = regs.ds;
  block.es = regs.es;
}

}  // namespace tovrime::dos
