// Code page 437: the PC's character set, one byte per screen cell, and the Unicode glyph of each.
#pragma once

#include <cstdint>
#include <optional>

namespace tovrime {

// The Unicode code point of the glyph a PC text screen shows for a byte. Every byte has a
// visible glyph: 01h-1Fh and 7Fh are the screen's pictures (smileys, arrows, the house),
// never control codes. 00h shows as a blank cell.
char32_t cp437CodePoint(std::uint8_t byte);

// The byte whose glyph is the code point, if code page 437 has it; U+0020 is 20h, not 00h.
std::optional<std::uint8_t> cp437ByteOf(char32_t codePoint);

}  // namespace tovrime
