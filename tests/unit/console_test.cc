#include "core/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/text.h"
#include "core/text_store.h"
#include "linux/utf8_screen.h"
#include "test_util.h"

namespace tovrime {
namespace {

using test::FakeBreak;
using test::StringSink;

TEST(TextTest, HexAndNumberRenderings) {
  const std::vector<std::pair<std::uint16_t, std::string>> hex = {
      {0x0000, "0"},    {0x0086, "86"},   {0x0E11, "E11"}, {0x10EC, "10EC"},
      {0x8086, "8086"}, {0xFFFF, "FFFF"}, {0x000F, "F"},   {0x0100, "100"},
  };
  for (const auto& [value, text] : hex) {
    EXPECT_EQ(hexText(value).view(), text) << "value " << value;
  }
  const std::vector<std::pair<std::int16_t, std::string>> numbers = {
      {0, " 0 "},     {3, " 3 "},         {7, " 7 "},  {31, " 31 "},        {129, " 129 "},
      {255, " 255 "}, {32767, " 32767 "}, {-1, "-1 "}, {-32768, "-32768 "},
  };
  for (const auto& [value, text] : numbers) {
    EXPECT_EQ(numberText(value).view(), text) << "value " << value;
  }
}

// A step of a console script: an item, a line end or an error report.
struct Step {
  enum Kind { kString, kNumber, kEndLine, kError, kFinish } kind;
  std::string text;
  int value = 0;
  int location = 0;
};

Step str(std::string s) {
  return {Step::kString, std::move(s)};
}
Step num(int v) {
  return {Step::kNumber, "", v};
}
Step endl() {
  return {Step::kEndLine, ""};
}
Step error(int e, int l) {
  return {Step::kError, "", e, l};
}
Step finish() {
  return {Step::kFinish, ""};
}

std::string run(int width, const std::vector<Step>& steps) {
  StringSink sink;
  FakeBreak brk;
  {
    Utf8Screen screen(sink);
    Console console(screen, brk, width);
    for (const Step& s : steps) {
      switch (s.kind) {
        case Step::kString:
          console.printString(s.text);
          break;
        case Step::kNumber:
          console.printNumber(static_cast<std::int16_t>(s.value));
          break;
        case Step::kEndLine:
          console.endLine();
          break;
        case Step::kError:
          console.reportUntrappedError(s.value, s.location);
          break;
        case Step::kFinish:
          console.closeRow();
          break;
      }
    }
  }  // the screen ends: the row it was building goes out
  return sink.text;
}

std::string chars(std::size_t n, char c = 'x') {
  return {std::string(n, c)};
}

TEST(ConsoleTest, PlacesItemsOnRows) {
  struct Case {
    const char* name;
    int width;
    std::vector<Step> steps;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"items follow each other with nothing between",
       80,
       {str("Bus: "), num(0), str(" Device: "), num(3), endl()},
       "Bus:  0  Device:  3 \n"},
      {"25 characters at column 60 start the next row",
       80,
       {str(chars(59)), str(chars(25, 'y'))},
       chars(59) + "\n" + chars(25, 'y')},
      {"an item ending exactly in the last column stays",
       80,
       {str(chars(59)), str(chars(21, 'y')), endl()},
       chars(59) + chars(21, 'y') + "\n\n"},
      {"80 characters at column 2 take the next row, then an empty row",
       80,
       {str("a"), str(chars(80, 'y')), endl()},
       "a\n" + chars(80, 'y') + "\n\n"},
      {"81 characters at column 10 wrap where they are",
       80,
       {str(chars(9)), str(chars(81, 'y'))},
       chars(9) + chars(71, 'y') + "\n" + chars(10, 'y')},
      {"an empty item changes nothing, not even at the last column",
       80,
       {str(chars(79)), str(""), str("z")},
       chars(79) + "z"},
      {"a full row moves on only when more output comes", 80, {str(chars(80)), str("")}, chars(80)},
      {"a 79-character line leaves no empty row",
       80,
       {str(chars(79)), endl(), str("n")},
       chars(79) + "\nn"},
      {"an 80-character line leaves an empty row",
       80,
       {str(chars(80)), endl(), str("n")},
       chars(80) + "\n\nn"},
      {"endLine in column 1 makes an empty row", 80, {endl(), endl()}, "\n\n"},
      {"numbers obey the fit rule too", 10, {str(chars(7)), num(255)}, chars(7) + "\n 255 "},
      {"a 40-column heading wraps after column 40",
       40,
       {str(chars(78)), endl()},
       chars(40) + "\n" + chars(38) + "\n"},
      {"the error report follows an empty row from column 1",
       80,
       {error(53, 1204)},
       "\nError 53 at pgm-ctr: 1204"},
      {"the error report ends the current row first",
       80,
       {str("PCI"), error(70, 2)},
       "PCI\nError 70 at pgm-ctr: 2"},
      {"the error report without location", 80, {error(7, 0)}, "\nError 7"},
      {"the error report wraps without the fit rule",
       10,
       {str("abcdef"), endl(), str("ghijkl"), error(53, 100)},
       "abcdef\nghijkl\nError 53 a\nt pgm-ctr:\n 100"},
      {"finish ends a row the cursor is inside", 80, {str("x"), finish()}, "x\n"},
      {"finish adds nothing in column 1", 80, {str("x"), endl(), finish()}, "x\n"},
      {"finish after a row filled to the last column",
       80,
       {str(chars(80)), finish()},
       chars(80) + "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.width, c.steps), c.expected) << c.name;
  }
}

TEST(ConsoleTest, ShowsEveryByteAsItsCodePage437Glyph) {
  // Control bytes are pictures, never controls; high bytes follow the PC's table.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(1, '\0'), " "},
      {"\x01\x02\x03", "\u263A\u263B\u2665"},
      {"\t", "\u25CB"},
      {"\n", "\u25D9"},
      {"\r", "\u266A"},
      {"\x1A\x1B", "\u2192\u2190"},
      {"\x7F", "\u2302"},
      {"\x80\x81\x8E", "\u00C7\u00FC\u00C4"},
      {"\x9E\xB0\xC5\xDB", "\u20A7\u2591\u253C\u2588"},
      {"\xE1\xE6\xFE", "\u00DF\u00B5\u25A0"},
      {"\xFF", "\u00A0"},
      {"A~", "A~"},
  };
  for (const auto& [bytes, utf8] : cases) {
    std::string out;
    appendGlyphs(out, bytes);
    EXPECT_EQ(out, utf8) << "byte " << static_cast<int>(static_cast<unsigned char>(bytes[0]));
  }
}

TEST(ConsoleTest, NoByteOfAnyGlyphIsAControlByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  // Narrow enough that rows end: the only control byte written is the line end.
  const std::string out = run(17, {str(all), endl()});
  int lineEnds = 0;
  for (const char c : out) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_FALSE(u < 0x20 && u != '\n') << "control byte " << static_cast<int>(u);
    lineEnds += (c == '\n') ? 1 : 0;
  }
  EXPECT_EQ(lineEnds, 256 / 17 + 1);  // 15 full rows, then the line end after byte FFh
  // 256 distinct glyphs but one: 00h shows as a blank like 20h.
  std::vector<char32_t> seen;
  seen.reserve(256);
  for (int b = 0; b < 256; ++b) {
    seen.push_back(cp437CodePoint(static_cast<std::uint8_t>(b)));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 255);
}

// What the console asks of the screen: cells put ("abc"), the move to the next row ("|") and the
// visible cursor shown ("^"). On a PC's text screen the move is a scroll on the bottom row.
TEST(ConsoleTest, AFullRowMovesOnAtTheNextOutputOfAnyKind) {
  class RecordingScreen final : public Screen {
   public:
    void put(std::string_view cells) override { calls += cells; }
    void nextRow() override { calls += '|'; }
    void showCursor() override { calls += '^'; }
    std::string calls;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string calls;
  };
  const std::vector<Case> cases = {
      {"an item that fills the row leaves the move pending", {str("abcd")}, "abcd^"},
      {"the line end makes it, then its own: an empty row", {str("abcd"), endl()}, "abcd^||^"},
      {"the next item makes it before its first cell", {str("abcd"), str("e")}, "abcd^|e^"},
      {"inside an item the move comes at once", {str("abcdef")}, "abcd|ef^"},
      {"an empty item makes no move", {str("abcd"), str("")}, "abcd^"},
      {"the error report's line end makes it too", {str("abcd"), error(7, 0)}, "abcd^||^Erro|r 7^"},
      {"a shorter row moves on only at its line end", {str("ab"), endl()}, "ab^|^"},
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    FakeBreak brk;
    Console console(screen, brk, 4);
    for (const Step& s : c.steps) {
      if (s.kind == Step::kString) {
        console.printString(s.text);
      } else if (s.kind == Step::kEndLine) {
        console.endLine();
      } else if (s.kind == Step::kError) {
        console.reportUntrappedError(s.value, s.location);
      }
    }
    EXPECT_EQ(screen.calls, c.calls) << c.name;
  }
}

// On DOS the run starts wherever the screen's cursor is, perhaps inside a row: the fit rule
// counts from there.
TEST(ConsoleTest, StartsInTheColumnTheCursorIsIn) {
  struct Case {
    int startColumn;
    std::string item;
    std::string out;
  };
  const std::vector<Case> cases = {
      {1, "abcdefgh", "abcdefgh"},            // 8 of 10 columns fit from column 1
      {3, "abcdefgh", "abcdefgh"},            // columns 3..10: exactly room
      {4, "abcdefgh", "\nabcdefgh"},          // one short: the item goes to the next row
      {4, "abcdefghijkl", "abcdefg\nhijkl"},  // longer than a row: wraps where it is
      {0, "abcdefghij", "abcdefghij"},        // out of range: column 1
      {11, "abcdefghij", "abcdefghij"},
  };
  for (const Case& c : cases) {
    StringSink sink;
    FakeBreak brk;
    Utf8Screen screen(sink);
    Console console(screen, brk, 10, c.startColumn);
    console.printString(c.item);
    screen.flush();
    EXPECT_EQ(sink.text, c.out) << "start column " << c.startColumn << ", " << c.item;
  }
}

TEST(ConsoleTest, ActsOnABreakBeforeAnItemAndNeverInsideOne) {
  StringSink sink;
  FakeBreak brk;
  Utf8Screen screen(sink);
  Console console(screen, brk, 80);
  console.printString("one");
  brk.requested = true;
  console.endLine();  // a line end does not look at the request
  EXPECT_FALSE(console.stopped());
  console.printString("two");
  EXPECT_TRUE(console.stopped());
  EXPECT_FALSE(brk.requested);
  EXPECT_EQ(brk.acknowledged, 1);

  // Once stopped, nothing more is shown, whatever the run still asks for: the names from the
  // database no more than the report's own text.
  brk.requested = true;
  console.printNumber(5);
  std::array<char, 16> room{};
  MemoryTextStore name(room);
  name.append("Intel");
  console.printStored(name);
  console.endLine();
  console.reportUntrappedError(53, 310);
  screen.flush();
  EXPECT_EQ(sink.text, "one\n");
  EXPECT_EQ(brk.acknowledged, 1) << "a stopped console asks for no second break";

  // A request that arrives while an item is written waits for the next item.
  class BreakingSink final : public ByteSink {
   public:
    explicit BreakingSink(FakeBreak& b) : brk_(b) {}
    void write(std::string_view bytes) override {
      text += bytes;
      brk_.requested = true;
    }
    std::string text;

   private:
    FakeBreak& brk_;
  };
  FakeBreak brk2;
  BreakingSink breaking(brk2);
  Utf8Screen screen2(breaking);
  Console second(screen2, brk2, 4);
  second.printString("abcdefghij");  // wraps over three rows, one item
  EXPECT_FALSE(second.stopped());
  EXPECT_EQ(breaking.text, "abcd\nefgh\n") << "the rows it ended";
  second.printString("k");
  EXPECT_TRUE(second.stopped());
  second.closeRow();
  EXPECT_EQ(breaking.text, "abcd\nefgh\nij\n") << "the row begun ends before the prompt";
}

TEST(ConsoleTest, WritesEachRowInOneWriteAsItEnds) {
  class RecordingSink final : public ByteSink {
   public:
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }
    std::vector<std::string> writes;
  };
  RecordingSink sink;
  FakeBreak brk;
  Utf8Screen screen(sink);
  Console console(screen, brk, 40);
  console.endLine();
  console.printString("Bus: ");
  console.printNumber(0);
  console.printString("  Device: ");
  console.printNumber(3);
  EXPECT_EQ(sink.writes, std::vector<std::string>{"\n"}) << "a row goes out when it ends";
  console.printString(chars(25, 'y'));  // does not fit: the row before it ends
  console.endLine();
  console.printString(chars(45));  // wraps: one full row, and the start of the next
  EXPECT_EQ(sink.writes.back(), chars(40) + "\n");
  console.reportUntrappedError(53, 310);
  console.closeRow();
  const std::vector<std::string> expected = {"\n",
                                             "Bus:  0   Device:  3 \n",
                                             chars(25, 'y') + "\n",
                                             chars(40) + "\n",
                                             chars(5) + "\n",
                                             "Error 53 at pgm-ctr: 310\n"};
  EXPECT_EQ(sink.writes, expected);
}

}  // namespace
}  // namespace tovrime
