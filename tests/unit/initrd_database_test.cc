#include "biosboot/initrd_database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "biosboot/block_move.h"
#include "core/scan.h"
#include "test_util.h"

namespace tovrime::biosboot {
namespace {

// Physical memory from `base` on holding `bytes`, then RAM the loader left as it was. Each copy
// is recorded; one outside what int 15h AH=87h takes (an odd count, over 64 KiB, past the RAM)
// fails as the BIOS would.
class FakeExtendedMemory final : public ExtendedMemory {
 public:
  FakeExtendedMemory(std::uint32_t base, std::string bytes) : base_(base), ram_(std::move(bytes)) {
    ram_.append(4096, '\xEE');
  }

  std::uint8_t copy(std::uint32_t source, std::span<char> into) override {
    moves.push_back({source, into.size()});
    if (failFrom != 0 && source >= failFrom) {
      return 2;
    }
    if (into.size() % 2 != 0 || into.size() > 0x10000 || source < base_ ||
        source - base_ + into.size() > ram_.size()) {
      return 2;
    }
    std::memcpy(into.data(), ram_.data() + (source - base_), into.size());
    return 0;
  }

  struct Move {
    std::uint32_t source;
    std::size_t bytes;
  };
  std::vector<Move> moves;
  std::uint32_t failFrom = 0;

 private:
  std::uint32_t base_;
  std::string ram_;
};

const VendorKey kVendor = buildVendorKey(0x8086);
const DeviceKey kDevice = buildDeviceKey(kVendor, 0x100E);

// The initrd gives the scan what the same bytes in a file give it, through moves the BIOS takes:
// names past several 64 KiB moves, an odd size, the line limit, an empty initrd.
TEST(InitrdDatabaseTest, ScansAsTheSameBytesInAFile) {
  std::string filler;
  while (filler.size() < std::size_t{300} * 1024) {
    filler += "d 10ec" + std::to_string(1000 + filler.size() % 9000) + " Other Controller\r\n";
  }
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"names after blocks of others", filler + "v 8086 Intel\r\nd 8086100e 82540EM\r\n"},
      {"an odd size, no line end", filler + "v 8086 Intel\r\nd 8086100e NIC"},
      {"a line of 32751 bytes", "v 8086 " + std::string(32751 - 7, 'x') + "\r\n"},
      {"empty", ""},
  };
  constexpr std::uint32_t kAddress = 0x00E53000;  // where GRUB put pci.dbn in 256 MiB
  for (const auto& [what, bytes] : cases) {
    FakeExtendedMemory memory(kAddress, bytes);
    InitrdDatabase initrd(memory, kAddress, static_cast<std::uint32_t>(bytes.size()));
    const test::ScanResult got = test::scanDatabase(initrd, kVendor, kDevice);
    test::MemorySource file(bytes);
    const test::ScanResult fromFile = test::scanSource(file, kVendor, kDevice);
    EXPECT_EQ(got.error, fromFile.error) << what;
    EXPECT_EQ(got.names, fromFile.names) << what;
    std::uint32_t next = kAddress;
    for (const auto& move : memory.moves) {
      EXPECT_EQ(move.source, next) << what << ": the moves do not follow one another";
      EXPECT_LE(move.bytes, std::size_t{65536}) << what;
      next = move.source + static_cast<std::uint32_t>(move.bytes);
    }
  }
}

// The last odd byte comes through a word of its own: nothing past it is written.
TEST(InitrdDatabaseTest, WritesNothingPastWhatWasAskedFor) {
  FakeExtendedMemory memory(0x100000, "abcde");
  InitrdDatabase initrd(memory, 0x100000, 5);
  ASSERT_FALSE(initrd.open().failed);
  char into[8];
  std::memset(into, '#', sizeof into);
  const DatabaseResult first = initrd.read(std::span<char>(into, 3));
  EXPECT_EQ(first.size, 3U);
  EXPECT_EQ(std::string(into, 4), "abc#");
  const DatabaseResult rest = initrd.read(into);
  EXPECT_EQ(rest.size, 2U);
  EXPECT_EQ(std::string(into, 3), "dec");
  EXPECT_EQ(initrd.read(into).size, 0U);
  ASSERT_FALSE(initrd.open().failed);  // opened again: from the start
  EXPECT_EQ(initrd.read(into).size, 5U);
}

// A move the BIOS fails is the numbered report of a general failure, where the scan stood: here
// between lines, lines of 16 bytes meeting the second move's start.
TEST(InitrdDatabaseTest, AFailedMoveIsAGeneralFailure) {
  std::string bytes;
  while (bytes.size() < 70000) {
    bytes += "d 10ec1234 abc\r\n";
  }
  FakeExtendedMemory memory(0x200000, bytes);
  memory.failFrom = 0x200000 + 65536;
  InitrdDatabase initrd(memory, 0x200000, static_cast<std::uint32_t>(bytes.size()));
  const test::ScanResult got = test::scanDatabase(initrd, kVendor, kDevice);
  EXPECT_EQ(got.error, (FileError{57, kEndTestLocation}));
}

// Descriptors 2 (source) and 3 (destination) as int 15h AH=87h reads them: limit FFFFh, the base's
// low 24 bits, access 93h, then 0 and the base's top byte.
TEST(BlockMoveTableTest, HoldsTheTwoSegmentsAtTheirBases) {
  struct Case {
    std::uint32_t source;
    std::uint32_t destination;
    std::array<std::uint8_t, 16> descriptors;
  };
  const std::vector<Case> cases = {
      {0x00E53000,
       0x00012340,
       {0xFF, 0xFF, 0x00, 0x30, 0xE5, 0x93, 0, 0x00, 0xFF, 0xFF, 0x40, 0x23, 0x01, 0x93, 0, 0x00}},
      {0x0FFF1234,
       0x0009FFF0,
       {0xFF, 0xFF, 0x34, 0x12, 0xFF, 0x93, 0, 0x0F, 0xFF, 0xFF, 0xF0, 0xFF, 0x09, 0x93, 0, 0x00}},
  };
  for (const Case& c : cases) {
    const BlockMoveTable table = blockMoveTable(c.source, c.destination);
    for (std::size_t i = 0; i < 48; ++i) {
      const std::uint8_t want = i >= 16 && i < 32 ? c.descriptors[i - 16] : 0;
      EXPECT_EQ(table[i], want) << std::hex << "source " << c.source << ", byte " << i;
    }
  }
}

}  // namespace
}  // namespace tovrime::biosboot
