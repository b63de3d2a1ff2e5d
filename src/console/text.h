// Renderings of numbers as the report prints them.
#pragma once

#include <cstdint>
#include <string>

namespace tovrime {

// Uppercase hexadecimal of a 16-bit pattern without leading zeros: 0E11h gives "E11".
std::string hexText(std::uint16_t value);

// A numeric item: sign position, decimal digits, one trailing blank. 3 gives " 3 ", -1 "-1 ".
std::string numberText(std::int16_t value);

}  // namespace tovrime
