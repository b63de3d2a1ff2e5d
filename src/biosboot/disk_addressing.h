// Int 13h's arithmetic: a logical block as cylinder, head and sector, how many sectors one call
// may move, and the status in AH as the DOS error code the report numbers.
#pragma once

#include <cstdint>
#include <optional>

namespace tovrime::biosboot {

// The largest read of one call: floppy DMA cannot cross 64 KiB, SeaBIOS refuses more than
// 64 KiB, Phoenix's extensions take at most 127 sectors.
inline constexpr std::uint32_t kMostBytesPerCall = 32 * 1024;

// The drive as int 13h 08h describes it; a count of 0 anywhere means no geometry.
struct ChsGeometry {
  std::uint16_t cylinders = 0;
  std::uint8_t heads = 0;
  std::uint8_t sectorsPerTrack = 0;
};

struct ChsAddress {
  std::uint16_t cylinder = 0;  // 0..1023
  std::uint8_t head = 0;
  std::uint8_t sector = 1;  // from 1
};

// 08h's answer: CL bits 0-5 the sectors per track, CH and CL bits 6-7 the last cylinder, DH the
// last head.
[[nodiscard]] ChsGeometry geometryFrom(std::uint16_t cx, std::uint16_t dx);

// Nothing for a block beyond the geometry.
[[nodiscard]] std::optional<ChsAddress> chsOf(std::uint32_t lba, const ChsGeometry& geometry);

// Sectors of `sectorSize` bytes that one call reads of the `count` wanted from `lba` on: at most
// kMostBytesPerCall, and with CHS addressing no further than the end of the track, which older
// BIOSes do not read across.
[[nodiscard]] std::uint32_t sectorsPerCall(std::uint32_t lba, std::uint32_t count,
                                           std::uint32_t sectorSize,
                                           const std::optional<ChsGeometry>& chs);

// AH after a failed call as DOS's extended error code: drive not ready (timeout 80h, not ready
// AAh) 21; CRC 10h 23; seek 40h 25; sector not found 04h 27; anything else 31.
[[nodiscard]] std::uint16_t systemErrorOfDiskStatus(std::uint8_t status);

}  // namespace tovrime::biosboot
