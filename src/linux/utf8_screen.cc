/*
 * Turns code page 437 bytes into UTF-8 through a 256-entry table and gathers the result in rows_
 * until it is handed to the sink. put and nextRow just append; showCursor writes the finished rows
 * and flush writes whatever is left, so text reaches the sink through those two.
 */
#include "linux/utf8_screen.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/cp437.h"

namespace tovrime {
namespace {

// UTF-8 of every glyph, built once at compile time: the screen appends these per byte.
struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
};

// Handles code points up to FFFFh, three bytes at most: E9h becomes C3h A9h, and 2500h becomes E2h
// 94h 80h.
constexpr Utf8Glyph encode(char32_t cp) {
  Utf8Glyph g;
  if (cp < 0x80) {
    g.bytes[0] = static_cast<char>(cp);
    g.size = 1;
  } else if (cp < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    g.size = 2;
  } else {
    g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    g.size = 3;
  }
  return g;
}

std::array<Utf8Glyph, 256> buildGlyphs() {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i] = encode(cp437CodePoint(static_cast<std::uint8_t>(i)));
  }
  return glyphs;
}

}  // namespace

void appendGlyphs(std::string& out, std::string_view bytes) {
  static const std::array<Utf8Glyph, 256> kGlyphs = buildGlyphs();
  for (const char c : bytes) {
    // char may be signed; without the cast, byte C4h could become a negative index.
    const Utf8Glyph& g = kGlyphs[static_cast<std::uint8_t>(c)];
    out.append(g.bytes.data(), g.size);
  }
}

void Utf8Screen::put(std::string_view cells) {
  appendGlyphs(rows_, cells);
}

void Utf8Screen::nextRow() {
  rows_ += '\n';
}

void Utf8Screen::showCursor() {
  // With "ab", a line feed and "cd" in rows_, the first three bytes go out and "cd" stays.
  const std::size_t ended = rows_.rfind('\n');
  if (ended != std::string::npos) {
    sink_.write(std::string_view(rows_).substr(0, ended + 1));
    rows_.erase(0, ended + 1);
  }
}

void Utf8Screen::flush() {
  if (!rows_.empty()) {
    sink_.write(rows_);
    rows_.clear();
  }
}

}  // namespace tovrime
