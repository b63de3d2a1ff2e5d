// The PC's text screen: code page 437 bytes straight into the character cells with attribute
// 07h, scrolled by the program, the visible cursor moved through the video BIOS.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/screen.h"

namespace tovrime::pcbios {

// The screen as the video BIOS has it when the run starts.
struct TextMode {
  std::uint16_t cells = 0xB800;  // B000h in mode 7 (monochrome), B800h in the colour modes
  std::uint16_t pageOffset = 0;  // the active page's start in the cells' segment
  std::uint8_t page = 0;
  int width = 80;   // W: 40 or 80
  int height = 25;  // H
  int row = 0;      // the cursor, from 0
  int column = 0;
};

// int 10h 0Fh (mode, columns, page), a text mode set first (00h) when the mode is a graphics one,
// byte 0040:0084h (rows minus one; 25 rows when it is 0), the page start at 0040:004Eh and int 10h
// 03h (cursor).
[[nodiscard]] TextMode currentTextMode();

class CellScreen final : public Screen {
 public:
  explicit CellScreen(const TextMode& mode) : mode_(mode) {}

  void put(std::string_view cells) override;
  void nextRow() override;
  void showCursor() override;

 private:
  [[nodiscard]] std::uint16_t cellOffset(int row, int column) const;
  void scrollUp();

  TextMode mode_;
};

}  // namespace tovrime::pcbios
