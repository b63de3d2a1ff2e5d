#include "uefi/efi_error.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/error_numbers.h"

namespace tovrime::uefi {
namespace {

// The report's number for an EFI status, as the README's table gives it.
TEST(EfiErrorTest, NumbersOfFailedFileCalls) {
  struct Case {
    std::uint64_t code;  // EFI_STATUS without its error bit (UEFI's appendix D numbers)
    int errorNumber;
  };
  const std::vector<Case> cases = {
      {14, 53},  // not found
      {17, 68},  // no mapping
      {15, 70},  // access denied
      {26, 70},  // security violation
      {8, 70},   // write protected
      {6, 71},   // not ready
      {12, 71},  // no media
      {13, 71},  // media changed
      {18, 71},  // timeout
      {7, 72},   // device error
      {10, 72},  // volume corrupted
      {9, 7},    // out of resources
      {2, 75},   // invalid parameter
      {3, 75},   // unsupported
      {4, 75},   // bad buffer size
      {5, 75},   // buffer too small
      {11, 57},  // volume full: nothing nearer than a general failure
      {1, 57},   // load error
      {21, 57},  // aborted
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorNumberForSystemError(systemErrorForEfiStatus(c.code)), c.errorNumber)
        << "EFI status code " << c.code;
  }
}

// Not Found as 64-bit and as IA-32 firmware return it: the error bit is the width's top bit.
TEST(EfiErrorTest, ErrorBitOfEitherWidth) {
  EXPECT_EQ(statusCode(std::uint64_t{0x800000000000000E}), 14U);
  EXPECT_EQ(statusCode(std::uint32_t{0x8000000E}), 14U);
  EXPECT_EQ(statusCode(std::uint32_t{0x0000000E}), 14U);
}

}  // namespace
}  // namespace tovrime::uefi
