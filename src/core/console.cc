#include "core/console.h"

#include <array>

#include "core/text.h"

namespace tovrime {
namespace {

// "Error e at pgm-ctr: L" with e and L of up to five digits.
struct ReportText {
  std::array<char, 40> bytes{};
  std::size_t size = 0;

  void add(std::string_view text) {
    for (const char c : text) {
      bytes[size++] = c;
    }
  }
  void addNumber(int value) {
    // A blank, then the digits: the same rendering as a numeric item without its trailing blank.
    const ShortText text = numberText(static_cast<std::int16_t>(value));
    add(std::string_view(text.bytes.data(), text.size - 1U));
  }
};

}  // namespace

Console::Console(Screen& screen, BreakFlag& breakFlag, int width, int startColumn)
    : screen_(screen),
      break_(breakFlag),
      width_(width > 0 ? width : kDefaultWidth),
      column_(startColumn >= 1 && startColumn <= width_ ? startColumn : 1) {}

bool Console::checkBreak() {
  if (!stopped_ && break_.pending()) {
    break_.acknowledge();
    stopped_ = true;
  }
  return stopped_;
}

bool Console::startItem(std::size_t n) {
  if (checkBreak()) {
    return false;
  }
  // The fit rule: an item that would run past the last column but fits a whole row starts
  // on the next row. A longer item starts where it is and wraps. A full row counts as column 1
  // of the next one.
  const auto count = static_cast<long>(n);
  if (column_ + count - 1 > width_ && count <= width_) {
    endLine();
  }
  return true;
}

void Console::printString(std::string_view text) {
  if (startItem(text.size()) && !text.empty()) {
    writeCharacters(text);
    screen_.showCursor();
  }
}

void Console::printNumber(std::int16_t value) {
  const ShortText text = numberText(value);
  printString(text.view());
}

void Console::printStored(const TextStore& text) {
  const std::size_t n = text.size();
  if (!startItem(n) || n == 0) {
    return;
  }
  std::array<char, 256> piece{};
  for (std::size_t at = 0; at < n; at += piece.size()) {
    const std::size_t size = n - at < piece.size() ? n - at : piece.size();
    text.copyOut(at, std::span<char>(piece.data(), size));
    writeCharacters(std::string_view(piece.data(), size));
  }
  screen_.showCursor();
}

void Console::resolvePending() {
  if (pending_) {
    pending_ = false;
    screen_.nextRow();
  }
}

void Console::writeCharacters(std::string_view text) {
  while (!text.empty()) {
    resolvePending();
    const auto room = static_cast<std::size_t>(width_ - column_) + 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    screen_.put(std::string_view(text.data(), n));
    text.remove_prefix(n);
    if (n == room) {
      // The row is full: the next output of any kind starts the next row.
      column_ = 1;
      pending_ = true;
    } else {
      column_ += static_cast<int>(n);
    }
  }
}

void Console::endLine() {
  if (stopped_) {
    return;
  }
  resolvePending();
  screen_.nextRow();
  column_ = 1;
  screen_.showCursor();
}

void Console::closeRow() {
  if (pending_ || column_ != 1) {
    pending_ = false;
    column_ = 1;
    screen_.nextRow();
    screen_.showCursor();
  }
}

void Console::reportUntrappedError(int errorNumber, int location) {
  if (stopped_) {
    return;
  }
  endLine();
  ReportText text;
  text.add("Error");
  text.addNumber(errorNumber);
  if (location != 0) {
    text.add(" at pgm-ctr:");
    text.addNumber(location);
  }
  writeCharacters(std::string_view(text.bytes.data(), text.size));
  screen_.showCursor();
}

}  // namespace tovrime
