/*
 * Redirects three interrupt vectors for the lifetime of a HookedVectors object, and clears a break
 * once the program has seen it. Handlers and program share the variables defined here; they are
 * volatile because an interrupt can change them between any two instructions, and have C linkage
 * so that assembly can name them.
 */
#include "dos/interrupt_hooks.h"

#include "dos/dos_services.h"
#include "dos/real_mode.h"

extern "C" {
volatile std::uint8_t breakRequest = 0;
volatile std::uint16_t criticalError = 0;
volatile std::uint8_t criticalAnswer = 0;
void onCtrlBreak();
void onDosBreak();
void onCriticalError();
}

namespace tovrime::dos {
namespace {

constexpr std::array<std::uint8_t, 3> kHooked = {0x1B, 0x23, 0x24};
constexpr std::uint16_t kBiosDataSegment = 0x0040;
constexpr std::uint16_t kBiosBreakFlag = 0x0071;
constexpr std::uint8_t kKeyboard = 0x16;

// Joins the handler's near offset with the current CS, so the handler must lie in that code
// segment: offset 0123h with CS 2000h gives 20000123h.
std::uint32_t farAddressOf(void (*handler)()) {
  std::uint16_t code = 0;
  asm("movw %%cs, %0" : "=r"(code));
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handler)) |
         (static_cast<std::uint32_t>(code) << 16);
}

}  // namespace

HookedVectors::HookedVectors(std::uint8_t dosMajor) {
  // Set before 24h is hooked, so that the handler finds its answer ready from the first critical
  // error on.
  criticalAnswer = dosMajor >= 3 ? 3 : 0;
  for (std::size_t i = 0; i < kHooked.size(); ++i) {
    // saved_[i] belongs to kHooked[i]; the destructor relies on the same order.
    saved_[i] = vectorOf(kHooked[i]);
  }
  setVector(0x1B, farAddressOf(onCtrlBreak));
  setVector(0x23, farAddressOf(onDosBreak));
  setVector(0x24, farAddressOf(onCriticalError));
}

HookedVectors::~HookedVectors() {
  for (std::size_t i = 0; i < kHooked.size(); ++i) {
    setVector(kHooked[i], saved_[i]);
  }
}

void KeyboardBreak::acknowledge() {
  breakRequest = 0;
  pokeByte(kBiosDataSegment, kBiosBreakFlag,
           static_cast<std::uint8_t>(peekByte(kBiosDataSegment, kBiosBreakFlag) & 0x7F));
  // Asks before taking, because function 00h waits for a key when the buffer is empty.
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

}  // namespace tovrime::dos
