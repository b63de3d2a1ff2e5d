// Ctrl+Break as the BIOS reports it: its keyboard handler calls int 1Bh, whose handler
// (onCtrlBreak in interrupts.S) notes the request here.
#pragma once

#include <cstdint>

#include "core/break_flag.h"

// Written by the handler at interrupt time, read and cleared by the program.
extern "C" volatile std::uint8_t breakRequest;
// The int 1Bh handler, for the vector table.
extern "C" void onCtrlBreak();

namespace tovrime::pcbios {

// The break request the 1Bh handler sets.
class KeyboardBreak final : public BreakFlag {
 public:
  [[nodiscard]] bool pending() const override { return breakRequest != 0; }
  // Clears the request, the BIOS's own break flag (bit 7 of 0040:0071h, which DOS would act on
  // as well) and every keystroke waiting in the BIOS's buffer.
  void acknowledge() override;
};

// Every keystroke waiting in the BIOS's buffer taken away (int 16h 01h, then 00h while one is).
void discardWaitingKeys();

// The far address (segment in the high word) of a handler in the code segment.
[[nodiscard]] std::uint32_t farAddressOf(void (*handler)());

}  // namespace tovrime::pcbios
