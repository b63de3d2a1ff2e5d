/*
 * Runs a table of failed DOS calls through systemErrorOf and then errorNumberForSystemError, and
 * compares the number the report would show.
 */
#include "dos/dos_error.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/error_numbers.h"

namespace tovrime::dos {
namespace {

// The report's number for a failed DOS call, from what the call, int 21h 59h and the
// critical-error handler said.
TEST(DosErrorTest, NumbersOfFailedCalls) {
  struct Case {
    const char* name;
    FailedCall call;
    int errorNumber;
  };
  // Each call gives the DOS version, the call's own code, the extended code and the device code,
  // the last two where there is one. In {5, 5, 3} the extended 3 wins and gives 76; in {2, 0,
  // none, 2} the device code wins although the call itself reported 0.
  const std::vector<Case> cases = {
      {"DOS 5, file not found", {5, 2, 2, std::nullopt}, 53},
      {"DOS 5: the extended code, not the call's", {5, 5, 3, std::nullopt}, 76},
      {"DOS 5, failed on int 24h: the device code wins", {5, 83, 83, 2}, 71},
      {"write-protected", {5, 83, 83, 0}, 70},
      {"unknown unit", {5, 83, 83, 1}, 68},
      {"read fault", {5, 83, 83, 11}, 72},
      {"general failure", {5, 83, 83, 12}, 57},
      {"device code 13", {5, 83, 83, 13}, 51},
      {"device code 15", {5, 83, 83, 15}, 51},
      {"DOS 2: the call's own code", {2, 4, std::nullopt, std::nullopt}, 67},
      {"DOS 2: 18 stays itself", {2, 18, std::nullopt, std::nullopt}, 53},
      {"DOS 2: 19 and above count as 19", {2, 31, std::nullopt, std::nullopt}, 70},
      {"DOS 2, ignored critical error", {2, 0, std::nullopt, 2}, 71},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorNumberForSystemError(systemErrorOf(c.call)), c.errorNumber) << c.name;
  }
}

}  // namespace
}  // namespace tovrime::dos
