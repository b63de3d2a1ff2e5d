#include "pcbios/cell_screen.h"

#include "pcbios/real_mode.h"

namespace tovrime::pcbios {
namespace {

constexpr std::uint8_t kVideo = 0x10;
constexpr std::uint16_t kBiosDataSegment = 0x0040;
constexpr std::uint16_t kRowsMinusOne = 0x0084;
constexpr std::uint16_t kPageStart = 0x004E;
constexpr std::uint16_t kEquipment = 0x0010;
constexpr std::uint8_t kColourTextMode = 3;  // 80x25, 16 colours
constexpr std::uint8_t kMonochromeMode = 7;
constexpr std::uint16_t kAttribute = 0x07;
constexpr std::uint16_t kBlank = (kAttribute << 8) | ' ';

int clamp(int value, int limit) {
  return value < 0 ? 0 : (value >= limit ? limit - 1 : value);
}

// Modes 0-3 (CGA's 40 and 80 columns) and 7 (monochrome) have character cells; bit 7 is some
// BIOSes' "not cleared" flag.
bool isTextMode(std::uint8_t mode) {
  mode &= 0x7F;
  return mode <= kColourTextMode || mode == kMonochromeMode;
}

Processor videoState() {
  Processor regs;
  regs.ax = 0x0F00;
  softwareInterrupt(kVideo, regs);
  return regs;
}

}  // namespace

TextMode currentTextMode() {
  TextMode mode;
  Processor regs = videoState();
  if (!isTextMode(regs.al())) {
    // A graphics mode shows nothing of the cells: the report goes into a text mode of the same
    // adapter, 7 where the equipment word names a monochrome display (bits 4-5 11b), else 3.
    // Setting it clears the screen and homes the cursor.
    const bool monochrome = (peekByte(kBiosDataSegment, kEquipment) & 0x30) == 0x30;
    regs = Processor{};
    regs.ax = monochrome ? kMonochromeMode : kColourTextMode;
    softwareInterrupt(kVideo, regs);
    regs = videoState();
  }
  mode.width = regs.ah() == 40 ? 40 : 80;
  mode.cells = (regs.al() & 0x7F) == kMonochromeMode ? 0xB000 : 0xB800;
  mode.page = static_cast<std::uint8_t>(regs.bx >> 8);
  const std::uint8_t rows = peekByte(kBiosDataSegment, kRowsMinusOne);
  mode.height = rows == 0 ? 25 : rows + 1;
  mode.pageOffset = peekWord(kBiosDataSegment, kPageStart);

  regs = Processor{};
  regs.ax = 0x0300;
  regs.bx = static_cast<std::uint32_t>(mode.page) << 8;
  softwareInterrupt(kVideo, regs);
  mode.row = clamp(regs.dx >> 8, mode.height);
  mode.column = clamp(regs.dx & 0xFF, mode.width);
  return mode;
}

std::uint16_t CellScreen::cellOffset(int row, int column) const {
  return static_cast<std::uint16_t>(mode_.pageOffset + ((row * mode_.width) + column) * 2);
}

void CellScreen::put(std::string_view cells) {
  for (const char c : cells) {
    if (mode_.column >= mode_.width) {
      return;  // the console never hands over more than the row holds
    }
    const auto cell = static_cast<std::uint16_t>((kAttribute << 8) | static_cast<std::uint8_t>(c));
    fillWords(mode_.cells, cellOffset(mode_.row, mode_.column), cell, 1);
    ++mode_.column;
  }
}

void CellScreen::scrollUp() {
  const auto rowBytes = static_cast<std::uint16_t>(mode_.width * 2);
  moveWithin(mode_.cells, cellOffset(0, 0), cellOffset(1, 0),
             static_cast<std::uint16_t>(rowBytes * (mode_.height - 1)));
  fillWords(mode_.cells, cellOffset(mode_.height - 1, 0), kBlank,
            static_cast<std::uint16_t>(mode_.width));
}

void CellScreen::nextRow() {
  mode_.column = 0;
  if (mode_.row + 1 < mode_.height) {
    ++mode_.row;
  } else {
    scrollUp();
  }
}

void CellScreen::showCursor() {
  int row = mode_.row;
  int column = mode_.column;
  if (column >= mode_.width) {
    // A full row: column 1 below it, or on the bottom row column 1 of that row, where the
    // pending scroll will put the next character.
    column = 0;
    row = row + 1 < mode_.height ? row + 1 : row;
  }
  Processor regs;
  regs.ax = 0x0200;
  regs.bx = static_cast<std::uint32_t>(mode_.page) << 8;
  regs.dx = static_cast<std::uint32_t>((row << 8) | column);
  softwareInterrupt(kVideo, regs);
}

}  // namespace tovrime::pcbios
