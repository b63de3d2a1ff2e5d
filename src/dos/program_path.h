// Where TOVRIME.EXE itself lies: DOS 3 and later put the program's full path after the strings
// of its environment block.
#pragma once

#include <cstdint>
#include <span>

namespace tovrime::dos {

// The program's directory with `name` appended ("C:\FDOS\BIN\" + "PCI.DBN"), NUL-terminated in
// `into`. False when the environment holds no program path (DOS 2, an empty environment) or the
// result does not fit.
[[nodiscard]] bool besideProgram(std::uint16_t psp, const char* name, std::span<char> into);

}  // namespace tovrime::dos
