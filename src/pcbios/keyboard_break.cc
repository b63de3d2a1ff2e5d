/*
 * Clears a break in three places, the program's flag, the BIOS's flag and the keystroke buffer,
 * and forms the far address of an interrupt handler.
 */
#include "pcbios/keyboard_break.h"

#include "pcbios/real_mode.h"

extern "C" {
volatile std::uint8_t breakRequest = 0;
}

namespace tovrime::pcbios {
namespace {

constexpr std::uint16_t kBiosDataSegment = 0x0040;
constexpr std::uint16_t kBiosBreakFlag = 0x0071;
constexpr std::uint8_t kKeyboard = 0x16;

}  // namespace

std::uint32_t farAddressOf(void (*handler)()) {
  std::uint16_t code = 0;
  // The running code's CS supplies the segment, so the handler must lie in the same one.
  asm("movw %%cs, %0" : "=r"(code));
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handler)) |
         (static_cast<std::uint32_t>(code) << 16);
}

void discardWaitingKeys() {
  for (;;) {
    Processor regs;
    regs.ax = 0x0100;  // keystroke waiting? ZF clear when there is one
    softwareInterrupt(kKeyboard, regs);
    if ((regs.flags & kZeroFlag) != 0) {
      return;
    }
    regs.ax = 0x0000;  // take it
    softwareInterrupt(kKeyboard, regs);
  }
}

void KeyboardBreak::acknowledge() {
  breakRequest = 0;
  // Only bit 7 goes; the mask keeps the other seven.
  pokeByte(kBiosDataSegment, kBiosBreakFlag,
           static_cast<std::uint8_t>(peekByte(kBiosDataSegment, kBiosBreakFlag) & 0x7F));
  discardWaitingKeys();
}

}  // namespace tovrime::pcbios
