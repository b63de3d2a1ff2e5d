#include "console/console.h"

#include "console/cp437.h"
#include "console/text.h"

namespace tovrime {

Console::Console(ByteSink& sink, BreakFlag& breakFlag, int width)
    : sink_(sink), break_(breakFlag), width_(width > 0 ? width : kDefaultWidth) {}

void Console::checkBreak() {
  if (break_.pending()) {
    break_.acknowledge();
    throw BreakRequested{};
  }
}

void Console::printString(std::string_view text) {
  checkBreak();
  placeItem(text);
}

void Console::printNumber(std::int16_t value) {
  checkBreak();
  placeItem(numberText(value));
}

void Console::placeItem(std::string_view text) {
  const auto n = static_cast<long long>(text.size());
  // The fit rule: an item that would run past the last column but fits a whole row starts
  // on the next row. A longer item starts where it is and wraps.
  if (column_ + n - 1 > width_ && n <= width_) {
    endLine();
  }
  writeCharacters(text);
}

void Console::writeCharacters(std::string_view text) {
  if (text.empty()) {
    return;
  }
  std::string out;
  out.reserve(text.size() * 3 + text.size() / static_cast<std::size_t>(width_) + 1);
  while (!text.empty()) {
    const auto room = static_cast<std::size_t>(width_ - column_) + 1;
    const std::string_view piece = text.substr(0, room);
    appendGlyphs(out, piece);
    text.remove_prefix(piece.size());
    if (piece.size() == room) {
      out += '\n';
      column_ = 1;
    } else {
      column_ += static_cast<int>(piece.size());
    }
  }
  sink_.write(out);
}

void Console::endLine() {
  sink_.write("\n");
  column_ = 1;
}

void Console::reportUntrappedError(int errorNumber, int location) {
  endLine();
  std::string text = "Error " + std::to_string(errorNumber);
  if (location != 0) {
    text += " at pgm-ctr: " + std::to_string(location);
  }
  writeCharacters(text);
}

void Console::finish() {
  if (column_ != 1) {
    endLine();
  }
}

}  // namespace tovrime
