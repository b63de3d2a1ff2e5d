/*
 * Swaps three interrupt vectors for the lifetime of one object, whose destructor puts the saved
 * ones back. The two variables are volatile because handlers outside the normal flow of control
 * use them.
 */
#include "dos/interrupt_hooks.h"

#include "dos/dos_services.h"
#include "pcbios/keyboard_break.h"

extern "C" {
volatile std::uint16_t criticalError = 0;
volatile std::uint8_t criticalAnswer = 0;
void onDosBreak();
void onCriticalError();
}

namespace tovrime::dos {
namespace {

// The order ties each number to its slot in saved_.
constexpr std::array<std::uint8_t, 3> kHooked = {0x1B, 0x23, 0x24};

}  // namespace

HookedVectors::HookedVectors(std::uint8_t dosMajor) {
  // Set before vector 24h is replaced, so the handler has its answer from the start.
  criticalAnswer = dosMajor >= 3 ? 3 : 0;
  for (std::size_t i = 0; i < kHooked.size(); ++i) {
    saved_[i] = vectorOf(kHooked[i]);
  }
  setVector(0x1B, pcbios::farAddressOf(onCtrlBreak));
  setVector(0x23, pcbios::farAddressOf(onDosBreak));
  setVector(0x24, pcbios::farAddressOf(onCriticalError));
}

HookedVectors::~HookedVectors() {
  for (std::size_t i = 0; i < kHooked.size(); ++i) {
    setVector(kHooked[i], saved_[i]);
  }
}

}  // namespace tovrime::dos
