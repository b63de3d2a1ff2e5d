// Where the DOS build finds its own directory: the walk over an environment block, at the block's
// 32 KiB limit and the buffer's. A false answer leaves the run with the current directory only.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/program_path.h"

namespace tovrime::dos {
namespace {

using namespace std::string_literals;

constexpr std::size_t kBlock = 32768;  // the largest environment block DOS makes

// The block's bytes, then memory that is not the block's: non-zero, so that a walk that strays
// there would take it for more of a string.
struct Memory {
  std::string block;
  mutable std::vector<std::uint32_t> pastTheBlock;

  std::uint8_t operator()(std::uint16_t offset) const {
    if (offset >= kBlock) {
      pastTheBlock.push_back(offset);
      return 'X';
    }
    return offset < block.size() ? static_cast<std::uint8_t>(block[offset]) : 'X';
  }
};

// One string "P=AAA...A" whose bytes, its NUL included, are `size`.
std::string stringOf(std::size_t size) {
  return "P=" + std::string(size - 3, 'A') + '\0';
}

const std::string kCount = "\x01\0"s;  // the word after the strings: one string follows
const std::string kProgram = "C:\\TOVRIME.EXE\0"s;

TEST(ProgramPathTest, FindsTheDirectoryWithinTheBlockAndTheBufferOrGivesUp) {
  struct Case {
    const char* name;
    std::string block;
    std::size_t room;                 // bytes of the buffer
    std::optional<std::string> path;  // nothing: no path beside the program
  };
  const std::vector<Case> cases = {
      {"strings, then the path",
       "PATH=C:\\FDOS\\BIN\0DOSDIR=C:\\FDOS\0\0"s + kCount + "C:\\FDOS\\BIN\\TOVRIME.EXE\0"s, 128,
       R"(C:\FDOS\BIN\PCI.DBN)"},
      {"an empty environment", "\0"s + kCount + kProgram, 128, "C:\\PCI.DBN"},
      {"a drive and no backslash", "\0"s + kCount + "A:TOVRIME.EXE\0"s, 128, "A:PCI.DBN"},
      {"no count after the strings: no path", "PATH=C:\\\0\0"s + "\0\0"s + kProgram, 128, {}},
      {"a path without a directory", "\0"s + kCount + "TOVRIME.EXE\0"s, 128, {}},
      // 32750 bytes of strings + 1 + 2 + 15: the path's NUL is the block's last byte.
      {"the block full to its last byte", stringOf(32750) + '\0' + kCount + kProgram, 128,
       "C:\\PCI.DBN"},
      {"the path's NUL one past the block", stringOf(32751) + '\0' + kCount + kProgram, 128, {}},
      {"strings never ended", std::string(kBlock, 'A'), 128, {}},
      {"the last string ends on the block's last byte", stringOf(kBlock), 128, {}},
      {"the empty string is the block's last byte", stringOf(32767) + '\0', 128, {}},
      // Its low byte 0 inside the block: only its high byte, past the end, would tell.
      {"the count's word across the block's end", stringOf(32766) + "\0\0"s, 128, {}},
      {"the count's word at the block's end", stringOf(32765) + '\0' + kCount, 128, {}},
      // The whole program path passes through the buffer, however short the answer.
      {"the program path as long as the buffer", "\0"s + kCount + kProgram, 14, "C:\\PCI.DBN"},
      {"the program path longer than the buffer", "\0"s + kCount + kProgram, 13, {}},
      {"the answer and its NUL fill the buffer", "\0"s + kCount + "C:\\T.EXE\0"s, 11,
       "C:\\PCI.DBN"},
      {"the answer's NUL does not fit", "\0"s + kCount + "C:\\T.EXE\0"s, 10, {}},
      {"the name does not fit", "\0"s + kCount + "C:\\T.EXE\0"s, 8, {}},
  };
  for (const Case& c : cases) {
    // What a case holds beyond 32 KiB is not the block's.
    const Memory memory{.block = c.block.substr(0, kBlock), .pastTheBlock = {}};
    // The buffer, then bytes it must never write.
    std::array<char, 160> buffer{};
    std::fill(buffer.begin(), buffer.end(), '#');
    const bool found = besideProgramIn([&memory](std::uint16_t offset) { return memory(offset); },
                                       "PCI.DBN", std::span<char>(buffer.data(), c.room));
    EXPECT_EQ(found, c.path.has_value()) << c.name;
    if (found && c.path) {
      EXPECT_EQ(std::string(buffer.data()), *c.path) << c.name;
    }
    EXPECT_TRUE(memory.pastTheBlock.empty())
        << c.name << ": read offset " << memory.pastTheBlock.front();
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(c.room), buffer.end(),
                            [](char b) { return b == '#'; }))
        << c.name << ": written past the buffer";
  }
}

}  // namespace
}  // namespace tovrime::dos
