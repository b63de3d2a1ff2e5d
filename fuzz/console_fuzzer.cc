// libFuzzer target: the console over arbitrary sequences of items, widths 1 to 200.
//
// Input: width selector (1 byte), then operations: 0 string item (length byte, bytes),
// 1 numeric item (2 bytes), 2 line end, 3 error report (2 bytes). Properties: no row holds
// more than W glyphs; no byte below 20h but the line end is written; an item of at most W
// characters is never split over two rows. The console writes a row at a time; it is flushed after
// each operation here, so that each item's own glyphs can be told apart in the output.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/console.h"
#include "linux/utf8_screen.h"

namespace {

using namespace tovrime;

class Sink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

class NoBreak final : public BreakFlag {
 public:
  [[nodiscard]] bool pending() const override { return false; }
  void acknowledge() override {}
};

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "console: %s\n", what);
    std::abort();
  }
}

// Glyphs per row: UTF-8 lead bytes between line ends.
void checkRows(std::string_view out, int width) {
  int glyphs = 0;
  for (const char c : out) {
    const auto u = static_cast<unsigned char>(c);
    check(u >= 0x20 || c == '\n', "control byte written");
    if (c == '\n') {
      glyphs = 0;
    } else if ((u & 0xC0) != 0x80) {
      check(++glyphs <= width, "row wider than the screen");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const int width = 1 + data[0] % 200;
  Sink sink;
  NoBreak noBreak;
  Utf8Screen screen(sink);
  Console console(screen, noBreak, width);
  std::size_t i = 1;
  while (i < size) {
    const std::uint8_t op = data[i++] % 4;
    screen.flush();
    const std::size_t before = sink.text.size();
    if (op == 0 && i < size) {
      const std::size_t wanted = data[i++];
      const std::size_t n = std::min(wanted, size - i);
      const std::string_view item(reinterpret_cast<const char*>(data) + i, n);
      i += n;
      console.printString(item);
      screen.flush();
      if (n > 0 && n <= static_cast<std::size_t>(width)) {
        std::string_view written = std::string_view(sink.text).substr(before);
        if (written.starts_with('\n')) {
          written.remove_prefix(1);  // the fit rule's line end
        }
        if (written.ends_with('\n')) {
          written.remove_suffix(1);  // the item filled the row's last column
        }
        check(written.find('\n') == std::string_view::npos, "item split over two rows");
      }
    } else if (op == 1 && i + 1 < size) {
      console.printNumber(static_cast<std::int16_t>(data[i] | (data[i + 1] << 8)));
      i += 2;
    } else if (op == 2) {
      console.endLine();
    } else if (op == 3 && i + 1 < size) {
      console.reportUntrappedError(data[i], data[i + 1]);
      i += 2;
    }
  }
  console.closeRow();
  screen.flush();
  checkRows(sink.text, width);
  check(sink.text.empty() || sink.text.back() == '\n', "run ends inside a row");
  return 0;
}
