// Software interrupts: the real-mode vector table and the one call primitive.
#pragma once

#include <array>
#include <cstdint>

#include "probe/registers.h"

namespace tovrime {

class InterruptHandler {
 public:
  virtual ~InterruptHandler() = default;
  // Serves one interrupt on the processor's registers, as a BIOS routine would.
  virtual void service(Processor& cpu) = 0;
};

// Entry n is the handler of interrupt n, or empty (vector 0000:0000).
class InterruptVectorTable {
 public:
  void install(std::uint8_t number, InterruptHandler& handler) { entries_[number] = &handler; }
  [[nodiscard]] InterruptHandler* handler(std::uint8_t number) const { return entries_[number]; }

 private:
  std::array<InterruptHandler*, 256> entries_{};
};

// Loads the block into the processor (16 bits each), raises the interrupt with the carry
// clear and stores the registers back. With an empty vector nothing happens at all.
void callInterrupt(const InterruptVectorTable& vectors, std::uint8_t number, Processor& cpu,
                   RegisterBlock& block);

}  // namespace tovrime
