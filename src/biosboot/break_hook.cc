/*
 * Swaps one interrupt vector for the object's lifetime: the constructor saves the old one before
 * overwriting it, the destructor restores it.
 */
#include "biosboot/break_hook.h"

#include "pcbios/keyboard_break.h"
#include "pcbios/real_mode.h"

namespace tovrime::biosboot {
namespace {

constexpr std::uint8_t kCtrlBreak = 0x1B;

}  // namespace

BreakHook::BreakHook() : saved_(pcbios::interruptVector(kCtrlBreak)) {
  pcbios::setInterruptVector(kCtrlBreak, pcbios::farAddressOf(onCtrlBreak));
}

BreakHook::~BreakHook() {
  pcbios::setInterruptVector(kCtrlBreak, saved_);
}

}  // namespace tovrime::biosboot
