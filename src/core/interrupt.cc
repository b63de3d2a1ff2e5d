/*
 * Carries a register block into the processor, runs the handler installed for the interrupt number
 * and copies the registers back.
 */
#include "core/interrupt.h"

namespace tovrime {

void loadRegisters(const RegisterBlock& block, Processor& cpu) {
  cpu.ax = block.ax;
  cpu.bx = block.bx;
  // ECX 12345678h with block.cx 9ABCh becomes 12349ABCh.
  cpu.ecx = (cpu.ecx & 0xFFFF0000U) | block.cx;
  cpu.dx = block.dx;
  cpu.si = block.si;
  cpu.di = block.di;
  cpu.bp = block.bp;
  cpu.ds = block.ds;
  cpu.es = block.es;
  // block.flags is not loaded; a handler that leaves the carry alone returns it clear.
  cpu.setCarry(false);
}

void storeRegisters(const Processor& cpu, RegisterBlock& block) {
  block.flags = cpu.flags;
  block.ax = cpu.ax;
  block.bx = cpu.bx;
  block.cx = static_cast<std::uint16_t>(cpu.ecx & 0xFFFF);
  block.dx = cpu.dx;
  block.si = cpu.si;
  block.di = cpu.di;
  block.bp = cpu.bp;
  block.ds = cpu.ds;
  block.es = cpu.es;
}

void InterruptVectorTable::callInterrupt(std::uint8_t number, Processor& cpu,
                                         RegisterBlock& block) {
  InterruptHandler* handler = entries_[number];
  if (handler == nullptr) {
    // The block stays as the caller filled it, flags included.
    return;
  }
  loadRegisters(block, cpu);
  handler->service(cpu);
  storeRegisters(cpu, block);
}

}  // namespace tovrime
