// The report's console: items placed by the fit rule on rows of W columns, in code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/break_flag.h"
#include "console/byte_sink.h"

namespace tovrime {

// Thrown by the console when it acts on a break request at the start of an item; the run
// unwinds to its top, which ends it without a message.
struct BreakRequested {};

class Console {
 public:
  static constexpr int kDefaultWidth = 80;

  Console(ByteSink& sink, BreakFlag& breakFlag, int width);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  // A row still being built goes out, however the run ends.
  ~Console() { flush(); }

  // Acts on a pending break request (throws BreakRequested); the run checks at its start.
  void checkBreak();

  // One item each; neither ends the row. Both check for a break first.
  void printString(std::string_view text);
  void printNumber(std::int16_t value);
  void endLine();

  // A line end, then "Error e at pgm-ctr: L", written as plain characters: no fit rule, no
  // break check, no line end after it.
  void reportUntrappedError(int errorNumber, int location);

  // The shell prompt gets a row of its own when the run leaves the cursor inside a row;
  // anything not yet written goes out.
  void finish();

  // Hands the row built so far to the sink, without ending it.
  void flush();

 private:
  void placeItem(std::string_view text);
  void writeCharacters(std::string_view text);

  ByteSink& sink_;
  BreakFlag& break_;
  int width_;
  int column_ = 1;  // 1..width_; a character put into the last column ends its row at once
  // The glyphs of the current row: it goes out in one write when it ends, before a break
  // ends the run, and at the end of the run.
  std::string row_;
};

}  // namespace tovrime
