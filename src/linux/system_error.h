// Linux's errno in the words of DOS's extended error codes, which the numbered report counts in.
#pragma once

#include <cstdint>

namespace tovrime {

// ENOENT is "file not found" (53 in the report), EACCES "access denied" (70), and so on; an
// errno without a counterpart is "invalid function" (75).
std::uint16_t systemErrorForErrno(int error);

}  // namespace tovrime
