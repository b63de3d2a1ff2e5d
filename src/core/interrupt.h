// Software interrupts: the one call primitive, and a vector table of handlers in the program.
#pragma once

#include <array>
#include <cstdint>

#include "core/registers.h"

namespace tovrime {

// How the probe raises an interrupt: on DOS the processor's own INT through the real-mode
// vector table, elsewhere a table of handlers that stand in for the BIOS.
class InterruptController {
 public:
  // Looks the vector up; when it is empty (0000:0000) nothing happens at all. Otherwise loads
  // the block into the processor (16 bits each; the upper half of ECX stays what `cpu` holds),
  // raises the interrupt with the carry clear and stores the registers back into the block.
  virtual void callInterrupt(std::uint8_t number, Processor& cpu, RegisterBlock& block) = 0;

 protected:
  ~InterruptController() = default;
};

// What INT does with the block on either side of the call: each register loaded 16 bits wide (the
// upper half of ECX stays what `cpu` holds) with the carry clear, and every one stored back.
void loadRegisters(const RegisterBlock& block, Processor& cpu);
void storeRegisters(const Processor& cpu, RegisterBlock& block);

class InterruptHandler {
 public:
  // Serves one interrupt on the processor's registers, as a BIOS routine would.
  virtual void service(Processor& cpu) = 0;

 protected:
  ~InterruptHandler() = default;
};

// Entry n is the handler of interrupt n, or empty (vector 0000:0000).
class InterruptVectorTable final : public InterruptController {
 public:
  void install(std::uint8_t number, InterruptHandler& handler) { entries_[number] = &handler; }
  [[nodiscard]] InterruptHandler* handler(std::uint8_t number) const { return entries_[number]; }
  void callInterrupt(std::uint8_t number, Processor& cpu, RegisterBlock& block) override;

 private:
  std::array<InterruptHandler*, 256> entries_{};
};

}  // namespace tovrime
