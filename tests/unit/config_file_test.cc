/*
 * Checks ConfigFile::readWord against small files written to a temporary folder. One test reads
 * the words at offsets 0 and 2 from files of one to six bytes; the other changes a file between
 * two reads, to show that one dword read answers for both its words until another dword or another
 * path is asked for.
 */
#include "linux/config_file.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace tovrime {
namespace {

using test::TempDir;
using test::writeFile;

// The two ID words the BIOS reads, from configuration files of every length up to a dword.
TEST(ConfigFileTest, ReadsTheIdWordsWhateverTheFileHolds) {
  struct Case {
    std::string bytes;
    int vendorResult;
    std::uint16_t vendor;
    int deviceResult;
    std::uint16_t device;
  };
  // The bytes are little-endian, so F4 1A reads as 0x1AF4. With three bytes the word at offset 0
  // is whole, but the one at offset 2 has a single byte and ends early.
  const Case cases[] = {
      {std::string("\xF4\x1A\x41\x10", 4), 0, 0x1AF4, 0, 0x1041},
      {std::string("\xF4\x1A\x41\x10\xFF\xFF", 6), 0, 0x1AF4, 0, 0x1041},
      {std::string("\xF4\x1A\x41", 3), 0, 0x1AF4, ConfigFile::kEndsEarly, 0},
      {std::string("\xF4\x1A", 2), 0, 0x1AF4, ConfigFile::kEndsEarly, 0},
      {std::string("\xF4", 1), ConfigFile::kEndsEarly, 0, ConfigFile::kEndsEarly, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = (dir.path() / "config").string();
    writeFile(path, c.bytes);
    ConfigFile file;
    std::uint16_t vendor = 0;
    std::uint16_t device = 0;
    EXPECT_EQ(file.readWord(path, 0, vendor), c.vendorResult) << c.bytes.size();
    EXPECT_EQ(file.readWord(path, 2, device), c.deviceResult) << c.bytes.size();
    if (c.vendorResult == 0) {
      EXPECT_EQ(vendor, c.vendor) << c.bytes.size();
    }
    if (c.deviceResult == 0) {
      EXPECT_EQ(device, c.device) << c.bytes.size();
    }
  }
}

TEST(ConfigFileTest, OneDwordReadServesBothWordsOfOneFunctionOnly) {
  TempDir dir;
  const std::string first = (dir.path() / "first").string();
  const std::string second = (dir.path() / "second").string();
  writeFile(first, std::string("\x86\x80\x0E\x10\x07\x00\x30\x02", 8));
  writeFile(second, std::string("\xEC\x10\x68\x81", 4));
  ConfigFile file;
  std::uint16_t word = 0;
  ASSERT_EQ(file.readWord(first, 0, word), 0);
  EXPECT_EQ(word, 0x8086);
  // Bytes 2 and 3 change on disk: the device word still comes from the one read.
  writeFile(first, std::string("\x86\x80\x00\x00\x07\x00\x30\x02", 8));
  ASSERT_EQ(file.readWord(first, 2, word), 0);
  EXPECT_EQ(word, 0x100E);
  // Another dword, another function: each is read afresh.
  ASSERT_EQ(file.readWord(first, 6, word), 0);
  EXPECT_EQ(word, 0x0230);
  ASSERT_EQ(file.readWord(second, 2, word), 0);
  EXPECT_EQ(word, 0x8168);
  // The held dword now belongs to another function, so this read goes to the disk and finds the
  // rewritten zero bytes, where the earlier one still gave 0x100E.
  ASSERT_EQ(file.readWord(first, 2, word), 0);
  EXPECT_EQ(word, 0x0000);
}

}  // namespace
}  // namespace tovrime
