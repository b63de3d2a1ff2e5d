// The report's console: items placed by the fit rule on rows of W columns, in code page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/break_flag.h"
#include "core/screen.h"
#include "core/text_store.h"

namespace tovrime {

class Console {
 public:
  static constexpr int kDefaultWidth = 80;

  // The cursor starts in `startColumn` (1..width) of the row it is on: the screen is not cleared.
  Console(Screen& screen, BreakFlag& breakFlag, int width, int startColumn = 1);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() = default;

  // Acts on a pending break request: from then on the console is stopped and shows nothing
  // more. The run checks at its start; every item checks too. True when stopped.
  bool checkBreak();
  // A break request has been acted on: the run is to end without another word.
  [[nodiscard]] bool stopped() const { return stopped_; }

  // One item each; neither ends the row. Both check for a break first.
  void printString(std::string_view text);
  void printNumber(std::int16_t value);
  // A name kept in a store, as one item.
  void printStored(const TextStore& text);
  void endLine();

  // A line end, then "Error e at pgm-ctr: L", written as plain characters: no fit rule, no
  // break check, no line end after it.
  void reportUntrappedError(int errorNumber, int location);

  // For a terminal, where the shell's prompt follows: ends the row the run left open, the one
  // begun or the one whose move to the next row waits. Shows nothing when the cursor is at the
  // start of a row already.
  void closeRow();

  // The last character went into the row's last column and no output has followed: the screen
  // has not yet moved to the next row (on the bottom row, the scroll waits).
  [[nodiscard]] bool rowEndPending() const { return pending_; }
  [[nodiscard]] int column() const { return column_; }

 private:
  // The fit rule for an item of n characters; false when the console is stopped.
  bool startItem(std::size_t n);
  void writeCharacters(std::string_view text);
  void resolvePending();

  Screen& screen_;
  BreakFlag& break_;
  int width_;
  int column_ = 1;        // 1..width_, where the next character goes
  bool pending_ = false;  // the row is full; the move to the next one waits for more output
  bool stopped_ = false;
};

}  // namespace tovrime
