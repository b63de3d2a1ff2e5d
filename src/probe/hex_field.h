// Hexadecimal fields of the names and files Linux uses for PCI functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrime {

// The value of one hexadecimal digit, either case; -1 for any other byte.
int hexDigitValue(char c);

// Exactly the hexadecimal digits of `text`, either case, between 1 and `maxDigits` of them.
std::optional<std::uint32_t> parseHex(std::string_view text, std::size_t maxDigits);

}  // namespace tovrime
