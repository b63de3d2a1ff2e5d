#include "biosboot/volume_finder.h"

#include <cstring>

#include "biosboot/little_endian.h"
#include "biosboot/medium_error.h"

namespace tovrime::biosboot {
namespace {

constexpr std::uint32_t kCdSectorBytes = 2048;
// ISO 9660 puts its volume descriptors from sector 16 on; El Torito's boot record is sector 17.
constexpr std::uint32_t kBootRecordSector = 17;
constexpr char kBootRecord[] = "\0CD001\1EL TORITO SPECIFICATION";
constexpr std::uint32_t kCatalogEntryBytes = 32;
constexpr std::uint8_t kBootable = 0x88;
constexpr std::uint8_t kSectionHeader = 0x90;
constexpr std::uint8_t kLastSectionHeader = 0x91;
constexpr std::uint8_t kExtension = 0x44;
constexpr std::uint8_t kEfiPlatform = 0xEF;

constexpr std::uint32_t kPartitionTable = 446;
constexpr std::uint32_t kPartitions = 4;
constexpr std::uint8_t kEfiSystemPartition = 0xEF;

bool fatPartitionType(std::uint8_t type) {
  // FAT12; FAT16 below 32 MiB; FAT16; FAT32 (CHS); FAT32 (LBA); FAT16 (LBA).
  return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C ||
         type == 0x0E;
}

// The load RBA (2048-byte sectors) of the catalog's first bootable EFI entry: the default entry
// when the validation entry names the EFI platform, else an entry of an EFI section. 0 when
// there is none, for the catalog cannot lie in sector 0.
std::uint32_t efiImage(const char* catalog) {
  std::uint16_t sum = 0;
  for (std::uint32_t i = 0; i < kCatalogEntryBytes; i += 2) {
    sum = static_cast<std::uint16_t>(sum + le16(catalog + i));
  }
  // The validation entry: header 01h, the key bytes 55h AAh, its 16 words summing to 0.
  if (byteAt(catalog) != 1 || byteAt(catalog + 30) != 0x55 || byteAt(catalog + 31) != 0xAA ||
      sum != 0) {
    return 0;
  }
  const char* entry = catalog + kCatalogEntryBytes;
  if (byteAt(catalog + 1) == kEfiPlatform && byteAt(entry) == kBootable) {
    return le32(entry + 8);
  }
  std::uint8_t platform = 0;
  std::uint32_t left = 0;  // entries of the current section still to come
  bool lastSection = false;
  for (std::uint32_t at = 2 * kCatalogEntryBytes; at < kCdSectorBytes; at += kCatalogEntryBytes) {
    entry = catalog + at;
    const std::uint8_t header = byteAt(entry);
    if (left == 0) {
      if (lastSection || (header != kSectionHeader && header != kLastSectionHeader)) {
        return 0;
      }
      lastSection = header == kLastSectionHeader;
      platform = byteAt(entry + 1);
      left = le16(entry + 2);
    } else if (header != kExtension) {
      --left;
      if (platform == kEfiPlatform && header == kBootable) {
        return le32(entry + 8);
      }
    }
  }
  return 0;
}

std::uint16_t mountCd(SectorCache& cache, FatVolume& volume) {
  const UnitRead record = cache.sector(kBootRecordSector);
  if (record.error != 0) {
    return record.error;
  }
  // The identifier is padded with zeros to 32 bytes.
  if (std::memcmp(record.bytes, kBootRecord, sizeof kBootRecord - 1) != 0 ||
      byteAt(record.bytes + sizeof kBootRecord - 1) != 0) {
    return kMediumDamaged;
  }
  const UnitRead catalog = cache.sector(le32(record.bytes + 0x47));
  if (catalog.error != 0) {
    return catalog.error;
  }
  const std::uint32_t image = efiImage(catalog.bytes);
  if (image == 0 || image > 0xFFFFFFFFU / (kCdSectorBytes / kUnitBytes)) {
    return kMediumDamaged;
  }
  return volume.mount(cache, image * (kCdSectorBytes / kUnitBytes));
}

std::uint16_t mountDisk(SectorCache& cache, FatVolume& volume) {
  // A floppy, or a stick formatted without partitions.
  const std::uint16_t whole = volume.mount(cache, 0);
  if (whole != kMediumDamaged) {
    return whole;
  }
  const UnitRead mbr = cache.unit(0);
  if (mbr.error != 0) {
    return mbr.error;
  }
  if (byteAt(mbr.bytes + 510) != 0x55 || byteAt(mbr.bytes + 511) != 0xAA) {
    return kMediumDamaged;
  }
  std::uint32_t start = 0;
  bool efi = false;
  for (std::uint32_t i = 0; i < kPartitions; ++i) {
    const char* entry = mbr.bytes + kPartitionTable + std::size_t{16} * i;
    const std::uint8_t status = byteAt(entry);
    const std::uint8_t type = byteAt(entry + 4);
    const std::uint32_t first = le32(entry + 8);
    if (status != 0x00 && status != 0x80) {
      return kMediumDamaged;  // no partition table: boot code or a damaged MBR
    }
    if (first == 0 || le32(entry + 12) == 0 || efi) {
      continue;
    }
    if (type == kEfiSystemPartition) {
      start = first;
      efi = true;
    } else if (start == 0 && fatPartitionType(type)) {
      start = first;
    }
  }
  const std::uint32_t per = cache.unitsPerSector();
  if (start == 0 || start > 0xFFFFFFFFU / per) {
    return kMediumDamaged;
  }
  return volume.mount(cache, start * per);
}

}  // namespace

std::uint16_t mountMedium(SectorCache& cache, FatVolume& volume) {
  if (cache.sectorBytes() == kCdSectorBytes) {
    return mountCd(cache, volume);
  }
  return mountDisk(cache, volume);
}

}  // namespace tovrime::biosboot
