// The boot medium as the program reads it: whole sectors by their logical block address. On the
// machine int 13h stands behind it; on the host, a disk image.
#pragma once

#include <cstdint>
#include <span>

namespace tovrime::biosboot {

class SectorSource {
 public:
  // Bytes in one of the medium's sectors: 512 for a floppy or a stick, 2048 for a CD.
  [[nodiscard]] virtual std::uint16_t sectorSize() const = 0;
  // Reads into.size() / sectorSize() whole sectors from `lba` on. 0 when they were read, else
  // the DOS extended error code (core/error_numbers.h) of the failure, retries already spent:
  // 21 drive not ready, 23 CRC, 25 seek, 27 sector not found, 31 anything else.
  [[nodiscard]] virtual std::uint16_t read(std::uint32_t lba, std::span<char> into) = 0;

 protected:
  ~SectorSource() = default;
};

}  // namespace tovrime::biosboot
