#include "console/console.h"

#include "console/cp437.h"
#include "console/text.h"

namespace tovrime {

Console::Console(ByteSink& sink, BreakFlag& breakFlag, int width)
    : sink_(sink), break_(breakFlag), width_(width > 0 ? width : kDefaultWidth) {}

void Console::checkBreak() {
  if (break_.pending()) {
    flush();  // what the run printed before the break is seen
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
  bool rowEnded = false;
  while (!text.empty()) {
    const auto room = static_cast<std::size_t>(width_ - column_) + 1;
    const std::string_view piece = text.substr(0, room);
    appendGlyphs(row_, piece);
    text.remove_prefix(piece.size());
    if (piece.size() == room) {
      row_ += '\n';
      column_ = 1;
      rowEnded = true;
    } else {
      column_ += static_cast<int>(piece.size());
    }
  }
  if (rowEnded) {
    // The rows that ended go out; the one begun waits for its end.
    const std::size_t ended = row_.rfind('\n') + 1;
    sink_.write(std::string_view(row_).substr(0, ended));
    row_.erase(0, ended);
  }
}

void Console::endLine() {
  row_ += '\n';
  column_ = 1;
  flush();
}

void Console::flush() {
  if (!row_.empty()) {
    sink_.write(row_);
    row_.clear();
  }
}

void Console::reportUntrappedError(int errorNumber, int location) {
  endLine();
  std::string text = "Error " + std::to_string(errorNumber);
  if (location != 0) {
    text += " at pgm-ctr: " + std::to_string(location);
  }
  writeCharacters(text);
  flush();
}

void Console::finish() {
  if (column_ != 1) {
    endLine();
  }
  flush();
}

}  // namespace tovrime
