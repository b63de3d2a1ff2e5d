// The interrupts the program takes over for the run: 1Bh (Ctrl+Break from the BIOS,
// pcbios/keyboard_break.h), 23h (DOS's Ctrl+C exit) and 24h (critical error). The DOS handlers
// are in start.S; what they note lives here.
#pragma once

#include <array>
#include <cstdint>

// The device error code of the last critical error in the low byte; 1 in the high byte when one
// was noted.
extern "C" volatile std::uint16_t criticalError;
// What the critical-error handler answers DOS: 3 (fail the call) from DOS 3 on, 0 (ignore) before.
extern "C" volatile std::uint8_t criticalAnswer;

namespace tovrime::dos {

class HookedVectors {
 public:
  // Saves the three vectors and points them at the program's handlers.
  explicit HookedVectors(std::uint8_t dosMajor);
  HookedVectors(const HookedVectors&) = delete;
  HookedVectors& operator=(const HookedVectors&) = delete;
  // Every vector back as it was: the BIOS would otherwise call into a program that is gone.
  ~HookedVectors();

 private:
  std::array<std::uint32_t, 3> saved_{};
};

}  // namespace tovrime::dos
