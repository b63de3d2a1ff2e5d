// The BIOS program's int 13h arithmetic and where its far buffers go in conventional memory.
#include <gtest/gtest.h>

#include <vector>

#include "biosboot/conventional_memory.h"
#include "biosboot/disk_addressing.h"
#include "core/error_numbers.h"

namespace tovrime::biosboot {
namespace {

// An int 13h status after a failed read, as the number the report shows.
TEST(BiosDiskTest, StatusesAsReportNumbers) {
  struct Case {
    std::uint8_t status;
    int errorNumber;
  };
  const std::vector<Case> cases = {
      {0x80, 71}, {0xAA, 71},              // timeout, drive not ready: not ready
      {0x10, 72}, {0x40, 72}, {0x04, 72},  // CRC, seek, sector not found: the disk-media error
      {0x01, 57}, {0x02, 57}, {0x06, 57}, {0x20, 57}, {0xFF, 57},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorNumberForSystemError(systemErrorOfDiskStatus(c.status)), c.errorNumber)
        << "status " << int{c.status};
  }
}

// 08h's registers for a 1.44 MB floppy (79 cylinders, head 1, 18 sectors) and for a disk whose
// last cylinder, 1023, needs CL's top bits.
TEST(BiosDiskTest, GeometryFromRegisters) {
  const ChsGeometry floppy = geometryFrom(0x4F12, 0x0100);
  EXPECT_EQ(floppy.cylinders, 80);
  EXPECT_EQ(floppy.heads, 2);
  EXPECT_EQ(floppy.sectorsPerTrack, 18);
  const ChsGeometry disk = geometryFrom(0xFFFF, 0xFE80);
  EXPECT_EQ(disk.cylinders, 1024);
  EXPECT_EQ(disk.heads, 255);
  EXPECT_EQ(disk.sectorsPerTrack, 63);
}

TEST(BiosDiskTest, BlocksAsCylinderHeadSector) {
  const ChsGeometry floppy{.cylinders = 80, .heads = 2, .sectorsPerTrack = 18};
  struct Case {
    std::uint32_t lba;
    std::uint16_t cylinder;
    std::uint8_t head;
    std::uint8_t sector;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 1}, {17, 0, 0, 18}, {18, 0, 1, 1}, {36, 1, 0, 1}, {2879, 79, 1, 18}};
  for (const Case& c : cases) {
    const std::optional<ChsAddress> at = chsOf(c.lba, floppy);
    ASSERT_TRUE(at) << c.lba;
    EXPECT_EQ(at->cylinder, c.cylinder) << c.lba;
    EXPECT_EQ(at->head, c.head) << c.lba;
    EXPECT_EQ(at->sector, c.sector) << c.lba;
  }
  EXPECT_FALSE(chsOf(2880, floppy));  // beyond the last cylinder
  EXPECT_FALSE(chsOf(0, ChsGeometry{}));
}

// At most 32 KiB a call; by CHS no further than the track's end.
TEST(BiosDiskTest, SectorsPerCall) {
  const ChsGeometry floppy{.cylinders = 80, .heads = 2, .sectorsPerTrack = 18};
  EXPECT_EQ(sectorsPerCall(0, 1000, 512, std::nullopt), 64U);
  EXPECT_EQ(sectorsPerCall(0, 1000, 2048, std::nullopt), 16U);
  EXPECT_EQ(sectorsPerCall(5, 3, 512, std::nullopt), 3U);
  EXPECT_EQ(sectorsPerCall(0, 1000, 512, floppy), 18U);
  EXPECT_EQ(sectorsPerCall(17, 1000, 512, floppy), 1U);
  EXPECT_EQ(sectorsPerCall(20, 4, 512, floppy), 4U);
}

// The bounce buffer on a 32 KiB boundary (so a read into it crosses no 64 KiB one), the three
// stores after it, and nothing that would pass the top.
TEST(BiosDiskTest, ConventionalLayout) {
  constexpr std::uint16_t kStore = 2047;  // paragraphs of a 32750-byte line
  const ConventionalLayout full = layOutConventional(0x1D1C, 0xA000, kStore);
  EXPECT_EQ(full.bounce, 0x2000);
  EXPECT_EQ(full.stores[0], 0x2800);
  EXPECT_EQ(full.stores[1], 0x2800 + kStore);
  EXPECT_EQ(full.stores[2], 0x2800 + 2 * kStore);
  EXPECT_EQ(layOutConventional(0x2000, 0xA000, kStore).bounce, 0x2000);  // already aligned

  const std::uint16_t justEnough = 0x2800 + 3 * kStore;
  EXPECT_EQ(layOutConventional(0x1D1C, justEnough, kStore).stores[2], 0x2800 + 2 * kStore);
  const ConventionalLayout noStores = layOutConventional(0x1D1C, justEnough - 1, kStore);
  EXPECT_EQ(noStores.bounce, 0x2000);
  EXPECT_EQ(noStores.stores[0], 0);
  EXPECT_EQ(noStores.stores[2], 0);
  EXPECT_EQ(layOutConventional(0x1D1C, 0x27FF, kStore).bounce, 0);
}

}  // namespace
}  // namespace tovrime::biosboot
