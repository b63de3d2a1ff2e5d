/*
 * Ranks what is known of one failed DOS call, the first match deciding: the handler's note, the
 * extended code, the call's own code.
 */
#include "dos/dos_error.h"

namespace tovrime::dos {

std::uint16_t systemErrorOf(const FailedCall& call) {
  constexpr std::uint16_t kFirstDeviceError = 19;
  if (call.deviceError) {
    // Code 2 gives 19 + 2 = 21; 12 gives 31, the highest.
    return *call.deviceError < 13
               ? static_cast<std::uint16_t>(kFirstDeviceError + *call.deviceError)
               : 0;
  }
  if (call.dosMajor >= 3 && call.extendedCode) {
    return *call.extendedCode;
  }
  return call.callCode < kFirstDeviceError ? call.callCode : kFirstDeviceError;
}

}  // namespace tovrime::dos
