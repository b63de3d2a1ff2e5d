// Finding line ends in a block of pci.dbn: CR and LF end lines, Ctrl-Z ends the data.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovrime {

inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr char kCtrlZ = '\x1A';

// The first CR, LF or Ctrl-Z in data[from, to), or `to`: eight bytes a step.
std::size_t findLineEnd(std::string_view data, std::size_t from, std::size_t to);

// The last CR or LF in data[from, to), or npos.
std::size_t findLastLineEnd(std::string_view data, std::size_t from, std::size_t to);

}  // namespace tovrime
