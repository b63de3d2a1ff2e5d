// Which DOS error code a failed file call is reported with.
#pragma once

#include <cstdint>
#include <optional>

namespace tovrime::dos {

struct FailedCall {
  std::uint8_t dosMajor = 0;
  std::uint16_t callCode = 0;                 // AX as the call returned it with the carry set
  std::optional<std::uint16_t> extendedCode;  // int 21h 59h, from DOS 3 on
  std::optional<std::uint8_t> deviceError;    // what the critical-error handler noted, 0..15
};

// A critical error comes first: its device error code d stands for system error 19 + d
// (write-protected, unknown unit, drive not ready, ...); d of 13 and above, which name no system
// error, give 0 (reported as 51). Otherwise DOS 3 and later give the extended code; DOS 2 the
// call's own code, with every code from 19 on taken as 19.
[[nodiscard]] std::uint16_t systemErrorOf(const FailedCall& call);

}  // namespace tovrime::dos
