// Where the console's characters go: the PC's text screen, a terminal, or a test's rows.
#pragma once

#include <string_view>

namespace tovrime {

class Screen {
 public:
  // Code page 437 bytes into the cells of the current row from the cursor on, as glyphs: no
  // byte acts as a control code. The console never hands over more than the row has room for.
  virtual void put(std::string_view cells) = 0;
  // The cursor to column 1 of the next row; on the bottom row the screen scrolls up by one.
  virtual void nextRow() = 0;
  // After each item and line end: the visible cursor to where the next character goes. A row
  // just filled shows the cursor in column 1 below it, though no row has been started yet.
  virtual void showCursor() = 0;

 protected:
  ~Screen() = default;
};

}  // namespace tovrime
