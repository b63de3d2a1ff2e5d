#include "pcbios/bios_interrupts.h"

#include "pcbios/real_mode.h"

namespace tovrime::pcbios {

void BiosInterrupts::callInterrupt(std::uint8_t number, Processor& cpu, RegisterBlock& block) {
  if (interruptVector(number) == 0) {
    return;  // no handler: no call, and the block stays as it was
  }
  loadRegisters(block, cpu);
  softwareInterrupt(number, cpu);
  storeRegisters(cpu, block);
}

}  // namespace tovrime::pcbios
