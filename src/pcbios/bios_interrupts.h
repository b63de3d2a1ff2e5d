// The probe's interrupts raised for real: the PCI BIOS behind vector 1Ah.
#pragma once

#include "core/interrupt.h"

namespace tovrime::pcbios {

class BiosInterrupts final : public InterruptController {
 public:
  // The vector at 0000:(n*4) is read first; an empty one (0000:0000) leaves the block untouched.
  void callInterrupt(std::uint8_t number, Processor& cpu, RegisterBlock& block) override;
};

}  // namespace tovrime::pcbios
