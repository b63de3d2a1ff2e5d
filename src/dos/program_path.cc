#include "dos/program_path.h"

#include "pcbios/real_mode.h"

namespace tovrime::dos {

using pcbios::peekByte;
using pcbios::peekWord;
namespace {

// The PSP's word that holds the environment block's segment.
constexpr std::uint16_t kEnvironmentField = 0x2C;

}  // namespace

bool besideProgram(std::uint16_t psp, const char* name, std::span<char> into) {
  const std::uint16_t environment = peekWord(psp, kEnvironmentField);
  if (environment == 0) {
    return false;
  }
  return besideProgramIn(
      [environment](std::uint16_t offset) { return peekByte(environment, offset); }, name, into);
}

}  // namespace tovrime::dos
