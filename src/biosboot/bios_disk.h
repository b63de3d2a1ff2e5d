// The boot medium read through int 13h, read-only: the extended reads (42h) where the BIOS has
// them for the drive, else cylinder, head and sector (02h). Every call goes through one bounce
// buffer of 32 KiB that crosses no 64 KiB physical boundary, so the caller's buffer may lie
// anywhere in the data segment.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "biosboot/disk_addressing.h"
#include "biosboot/sector_source.h"

namespace tovrime::biosboot {

class BiosDisk final : public SectorSource {
 public:
  // Asks the BIOS how the drive is read: 41h for the extensions and 48h for the sector size,
  // else 08h for the geometry. `bounce` is the buffer's segment (offset 0), or 0 when
  // conventional memory had no room for it: then every read fails.
  BiosDisk(std::uint8_t drive, std::uint16_t bounce);

  [[nodiscard]] std::uint16_t sectorSize() const override { return sectorSize_; }
  [[nodiscard]] std::uint16_t read(std::uint32_t lba, std::span<char> into) override;

 private:
  // One call's AH: 0 when the sectors are in the bounce buffer.
  [[nodiscard]] std::uint8_t readOnce(std::uint32_t lba, std::uint32_t count);
  void reset() const;

  std::uint8_t drive_;
  std::uint16_t bounce_;
  bool extended_ = false;
  std::uint16_t sectorSize_ = 512;
  std::optional<ChsGeometry> chs_;
};

}  // namespace tovrime::biosboot
