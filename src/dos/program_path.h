// Where TOVRIME.EXE itself lies: DOS 3 and later put the program's full path after the strings
// of its environment block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tovrime::dos {

// The program's directory with `name` appended ("C:\FDOS\BIN\" + "PCI.DBN"), NUL-terminated in
// `into`. False when the environment holds no program path (DOS 2, an empty environment) or the
// result does not fit.
[[nodiscard]] bool besideProgram(std::uint16_t psp, const char* name, std::span<char> into);

// An environment block is at most 32 KiB; a walk that finds no end within it gives up.
inline constexpr std::uint16_t kEnvironmentLimit = 0x8000;

// The walk of besideProgram over the block's bytes as `peek(offset)` gives them: no offset at or
// past kEnvironmentLimit is read.
template <typename Peek>
[[nodiscard]] bool besideProgramIn(Peek peek, const char* name, std::span<char> into) {
  // "NAME=value\0" strings up to an empty one, then a word (the count of strings after it, 1),
  // then the program's path.
  std::uint16_t at = 0;
  for (;;) {
    if (at >= kEnvironmentLimit) {
      return false;
    }
    if (peek(at) == 0) {
      break;
    }
    while (peek(at) != 0) {
      if (++at >= kEnvironmentLimit) {
        return false;
      }
    }
    ++at;
  }
  ++at;
  // The count's word must lie inside the block; a path that would start past it ends below.
  if (at + 2 > kEnvironmentLimit ||
      (peek(at) == 0 && peek(static_cast<std::uint16_t>(at + 1)) == 0)) {
    return false;
  }
  at += 2;
  std::size_t length = 0;
  std::size_t directoryEnd = 0;  // just after the last '\' or ':'
  for (;; ++at) {
    if (at >= kEnvironmentLimit) {
      return false;
    }
    const auto c = static_cast<char>(peek(at));
    if (c == 0) {
      break;
    }
    if (length == into.size()) {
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
