// Int 1Bh pointed at the program's Ctrl+Break handler (pcbios/keyboard_break.h) for the run,
// straight in the vector table, and put back before the machine boots on.
#pragma once

#include <cstdint>

namespace tovrime::biosboot {

class BreakHook {
 public:
  BreakHook();
  BreakHook(const BreakHook&) = delete;
  BreakHook& operator=(const BreakHook&) = delete;
  ~BreakHook();

 private:
  std::uint32_t saved_;
};

}  // namespace tovrime::biosboot
