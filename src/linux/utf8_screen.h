// The console's screen on a terminal or in a file: each cell's code page 437 glyph as UTF-8,
// a row at a time.
#pragma once

#include <string>
#include <string_view>

#include "core/screen.h"
#include "linux/byte_sink.h"

namespace tovrime {

class Utf8Screen final : public Screen {
 public:
  explicit Utf8Screen(ByteSink& sink) : sink_(sink) {}
  Utf8Screen(const Utf8Screen&) = delete;
  Utf8Screen& operator=(const Utf8Screen&) = delete;
  // A row still being built goes out, however the run ends.
  ~Utf8Screen() { flush(); }

  void put(std::string_view cells) override;
  void nextRow() override;
  // The rows that ended go out; the one begun waits for its end.
  void showCursor() override;
  // Hands the row built so far to the sink, without ending it.
  void flush();

 private:
  ByteSink& sink_;
  std::string rows_;  // the glyphs of the rows not yet written, the last one perhaps unended
};

// Appends the UTF-8 form of the glyph of each byte.
void appendGlyphs(std::string& out, std::string_view bytes);

}  // namespace tovrime
