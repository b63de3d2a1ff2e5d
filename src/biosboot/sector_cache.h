// The medium read in 512-byte pieces, whatever its own sector size: a FAT keeps its tables and
// directories in 512-byte multiples, also inside a CD's 2048-byte sectors. The last sectors read
// stay in the caller's buffer, so that the FAT's next entry or a directory's next 32 bytes cost
// no second read.
#pragma once

#include <cstdint>
#include <span>

#include "biosboot/sector_source.h"

namespace tovrime::biosboot {

inline constexpr std::uint32_t kUnitBytes = 512;

// 512 bytes of the medium, or the error code of the read that should have brought them.
struct UnitRead {
  const char* bytes = nullptr;
  std::uint16_t error = 0;
};

class SectorCache {
 public:
  // `buffer` holds as many of the medium's sectors as fit; at least one must.
  SectorCache(SectorSource& source, std::span<char> buffer);

  // False when the medium's sector size is no multiple of 512 or its sector does not fit.
  [[nodiscard]] bool usable() const { return slots_ > 0; }
  [[nodiscard]] SectorSource& source() const { return source_; }
  [[nodiscard]] std::uint32_t sectorBytes() const { return sectorBytes_; }
  [[nodiscard]] std::uint32_t unitsPerSector() const { return sectorBytes_ / kUnitBytes; }

  // The 512 bytes at `unit`, counted in 512-byte units from the medium's start.
  [[nodiscard]] UnitRead unit(std::uint32_t unit);
  // The medium's sector `lba`, whole.
  [[nodiscard]] UnitRead sector(std::uint32_t lba);

 private:
  static constexpr std::uint32_t kMostSlots = 8;

  SectorSource& source_;
  std::span<char> buffer_;
  std::uint32_t sectorBytes_;
  std::uint32_t slots_ = 0;
  std::uint32_t lba_[kMostSlots] = {};
  std::uint32_t lastUse_[kMostSlots] = {};  // 0: the slot holds nothing yet
  std::uint32_t uses_ = 0;
};

}  // namespace tovrime::biosboot
