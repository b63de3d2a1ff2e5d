#include "dos/program_path.h"

#include "pcbios/real_mode.h"

namespace tovrime::dos {

using pcbios::peekByte;
using pcbios::peekWord;
namespace {

// The PSP's word that holds the environment block's segment.
constexpr std::uint16_t kEnvironmentField = 0x2C;
// An environment block is at most 32 KiB; a walk that finds no end within it gives up.
constexpr std::uint16_t kEnvironmentLimit = 0x8000;

}  // namespace

bool besideProgram(std::uint16_t psp, const char* name, std::span<char> into) {
  const std::uint16_t environment = peekWord(psp, kEnvironmentField);
  if (environment == 0) {
    return false;
  }
  // "NAME=value\0" strings up to an empty one, then a word (the count of strings after it, 1),
  // then the program's path.
  std::uint16_t at = 0;
  while (peekByte(environment, at) != 0) {
    while (peekByte(environment, at) != 0) {
      if (++at >= kEnvironmentLimit) {
        return false;
      }
    }
    ++at;
  }
  ++at;
  if (at + 2 >= kEnvironmentLimit || peekWord(environment, at) == 0) {
    return false;
  }
  at += 2;
  std::size_t length = 0;
  std::size_t directoryEnd = 0;  // just after the last '\' or ':'
  for (char c = 0; (c = static_cast<char>(peekByte(environment, at))) != 0; ++at) {
    if (length == into.size() || at >= kEnvironmentLimit) {
      return false;
    }
    into[length++] = c;
    if (c == '\\' || c == ':') {
      directoryEnd = length;
    }
  }
  if (directoryEnd == 0) {
    return false;
  }
  length = directoryEnd;
  for (const char* c = name; *c != 0; ++c) {
    if (length == into.size()) {
      return false;
    }
    into[length++] = *c;
  }
  if (length == into.size()) {
    return false;
  }
  into[length] = 0;
  return true;
}

}  // namespace tovrime::dos
