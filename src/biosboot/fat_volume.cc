#include "biosboot/fat_volume.h"

#include "biosboot/little_endian.h"
#include "biosboot/medium_error.h"

namespace tovrime::biosboot {
namespace {

// The FAT documents' limits: fewer than 4085 clusters is FAT12, fewer than 65525 FAT16, the
// rest FAT32, whose 28-bit entries from 0FFFFFF7h on mean "bad" and "end".
constexpr std::uint32_t kFat16Least = 4085;
constexpr std::uint32_t kFat32Least = 65525;
constexpr std::uint32_t kFat32Most = 0x0FFFFFF5;

bool powerOfTwo(std::uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

// The BPB as stored: the fields of DOS 3.31's and FAT32's boot sector.
struct Bpb {
  std::uint32_t bytesPerSector;
  std::uint32_t sectorsPerCluster;
  std::uint32_t reserved;
  std::uint32_t fats;
  std::uint32_t rootEntries;
  std::uint32_t totalSectors;
  std::uint8_t media;
  std::uint32_t fatSectors;
  bool fat16Size;  // the FAT's size in the 16-bit field, as FAT12 and FAT16 keep it
  std::uint16_t extendedFlags;
  std::uint32_t rootCluster;
};

Bpb readBpb(const char* s) {
  const std::uint16_t fat16 = le16(s + 22);
  const std::uint16_t total16 = le16(s + 19);
  return Bpb{.bytesPerSector = le16(s + 11),
             .sectorsPerCluster = byteAt(s + 13),
             .reserved = le16(s + 14),
             .fats = byteAt(s + 16),
             .rootEntries = le16(s + 17),
             .totalSectors = total16 != 0 ? total16 : le32(s + 32),
             .media = byteAt(s + 21),
             .fatSectors = fat16 != 0 ? fat16 : le32(s + 36),
             .fat16Size = fat16 != 0,
             .extendedFlags = le16(s + 40),
             .rootCluster = le32(s + 44)};
}

// A boot sector opens with a jump over the BPB: EB xx 90 or E9 xx xx. An MBR's code seldom
// does, and never with a BPB's fields behind it.
bool plausible(const char* s, const Bpb& b) {
  const std::uint8_t jump = byteAt(s);
  return ((jump == 0xEB && byteAt(s + 2) == 0x90) || jump == 0xE9) &&
         powerOfTwo(b.bytesPerSector) && b.bytesPerSector >= 512 && b.bytesPerSector <= 4096 &&
         powerOfTwo(b.sectorsPerCluster) && b.reserved != 0 && b.fats != 0 &&
         (b.media == 0xF0 || b.media >= 0xF8) && b.totalSectors != 0 && b.fatSectors != 0;
}

// Units of the table that `entries` entries of `type` fill.
std::uint32_t tableUnits(FatType type, std::uint32_t entries) {
  switch (type) {
    case FatType::kFat12:
      return ((entries * 3 + 1) / 2 + kUnitBytes - 1) / kUnitBytes;
    case FatType::kFat16:
      return (entries + 255) / 256;
    case FatType::kFat32:
      break;
  }
  return (entries + 127) / 128;
}

}  // namespace

std::uint16_t FatVolume::mount(SectorCache& cache, std::uint32_t startUnit) {
  cache_ = &cache;
  const UnitRead boot = cache.unit(startUnit);
  if (boot.error != 0) {
    return boot.error;
  }
  const Bpb b = readBpb(boot.bytes);
  if (!plausible(boot.bytes, b)) {
    return kMediumDamaged;
  }
  const std::uint32_t k = b.bytesPerSector / kUnitBytes;
  // Every sector of the volume must have a 32-bit unit number; then all the sums below fit.
  if (b.totalSectors > (0xFFFFFFFFU - startUnit) / k || b.reserved >= b.totalSectors ||
      b.fatSectors > (b.totalSectors - b.reserved) / b.fats) {
    return kMediumDamaged;
  }
  const std::uint32_t rootSectors = (b.rootEntries * 32 + b.bytesPerSector - 1) / b.bytesPerSector;
  const std::uint32_t meta = b.reserved + b.fats * b.fatSectors;
  if (rootSectors >= b.totalSectors - meta) {
    return kMediumDamaged;
  }
  clusterCount_ = (b.totalSectors - meta - rootSectors) / b.sectorsPerCluster;
  type_ = clusterCount_ < kFat16Least   ? FatType::kFat12
          : clusterCount_ < kFat32Least ? FatType::kFat16
                                        : FatType::kFat32;
  if (clusterCount_ == 0 || clusterCount_ > kFat32Most ||
      tableUnits(type_, clusterCount_ + 2) > b.fatSectors * k) {
    return kMediumDamaged;
  }
  unitsPerCluster_ = b.sectorsPerCluster * k;
  fatUnit_ = startUnit + b.reserved * k;
  rootUnit_ = startUnit + meta * k;
  rootUnits_ = rootSectors * k;
  dataUnit_ = rootUnit_ + rootUnits_;
  if (type_ != FatType::kFat32) {
    // FAT12 and FAT16 keep their root directory in the fixed region before the clusters.
    return b.rootEntries != 0 ? 0 : kMediumDamaged;
  }
  rootCluster_ = b.rootCluster;
  if (b.fat16Size || b.rootEntries != 0 || !onDisk(rootCluster_)) {
    return kMediumDamaged;
  }
  // With mirroring off (bit 7), only the active table (bits 0 to 3) is kept up to date.
  if ((b.extendedFlags & 0x80) != 0) {
    const std::uint32_t active = b.extendedFlags & 0x0F;
    if (active >= b.fats) {
      return kMediumDamaged;
    }
    fatUnit_ += active * b.fatSectors * k;
  }
  return 0;
}

std::uint16_t FatVolume::entryByte(std::uint32_t offset, std::uint8_t& byte) const {
  const UnitRead read = cache_->unit(fatUnit_ + offset / kUnitBytes);
  if (read.error != 0) {
    return read.error;
  }
  byte = byteAt(read.bytes + offset % kUnitBytes);
  return 0;
}

NextCluster FatVolume::next(std::uint32_t cluster) const {
  if (!onDisk(cluster)) {
    return NextCluster{.error = kMediumDamaged};
  }
  std::uint32_t offset = cluster * 4;
  std::uint32_t bytes = 4;
  std::uint32_t endFrom = 0x0FFFFFF8;
  if (type_ == FatType::kFat12) {
    // 12-bit entries pack two into three bytes, and may straddle two sectors.
    offset = cluster + cluster / 2;
    bytes = 2;
    endFrom = 0xFF8;
  } else if (type_ == FatType::kFat16) {
    offset = cluster * 2;
    bytes = 2;
    endFrom = 0xFFF8;
  }
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < bytes; ++i) {
    std::uint8_t byte = 0;
    if (const std::uint16_t error = entryByte(offset + i, byte); error != 0) {
      return NextCluster{.error = error};
    }
    value |= static_cast<std::uint32_t>(byte) << (8 * i);
  }
  if (type_ == FatType::kFat12) {
    value = (cluster & 1) != 0 ? value >> 4 : value & 0xFFF;
  } else if (type_ == FatType::kFat32) {
    value &= 0x0FFFFFFF;  // the top 4 bits are reserved
  }
  if (value >= endFrom) {
    return NextCluster{.end = true};
  }
  // Free (0), reserved (1), bad (FF7h and the like) or a number past the disk's end: a chain
  // that holds it is broken.
  if (!onDisk(value)) {
    return NextCluster{.error = kMediumDamaged};
  }
  return NextCluster{.cluster = value};
}

}  // namespace tovrime::biosboot
