/*
 * Stateless arithmetic around an int 13h read: geometryFrom unpacks the drive's answer, chsOf and
 * sectorsPerCall use that geometry to place the read and to bound it, and systemErrorOfDiskStatus
 * translates a failure.
 */
#include "biosboot/disk_addressing.h"

#include "core/error_numbers.h"

namespace tovrime::biosboot {
namespace {

// DOS's extended error codes for the disk faults int 13h tells apart.
constexpr std::uint16_t kCrcError = 23;
constexpr std::uint16_t kSeekError = 25;
constexpr std::uint16_t kSectorNotFound = 27;

}  // namespace

ChsGeometry geometryFrom(std::uint16_t cx, std::uint16_t dx) {
  // CL's bits 6-7 become the cylinder's bits 8-9: CX FFBFh gives last cylinder 2FFh, so 768
  // cylinders, and 63 sectors.
  const auto lastCylinder = static_cast<std::uint16_t>(((cx & 0x00C0U) << 2) | (cx >> 8));
  return ChsGeometry{.cylinders = static_cast<std::uint16_t>(lastCylinder + 1U),
                     .heads = static_cast<std::uint8_t>((dx >> 8) + 1U),
                     .sectorsPerTrack = static_cast<std::uint8_t>(cx & 0x3FU)};
}

std::optional<ChsAddress> chsOf(std::uint32_t lba, const ChsGeometry& geometry) {
  // Both counts are divisors below.
  if (geometry.heads == 0 || geometry.sectorsPerTrack == 0) {
    return std::nullopt;
  }
  // With 2 heads and 18 sectors, block 40 lies on track 2: cylinder 1, head 0, sector 5.
  const std::uint32_t track = lba / geometry.sectorsPerTrack;
  const std::uint32_t cylinder = track / geometry.heads;
  if (cylinder >= geometry.cylinders) {
    return std::nullopt;
  }
  return ChsAddress{.cylinder = static_cast<std::uint16_t>(cylinder),
                    .head = static_cast<std::uint8_t>(track % geometry.heads),
                    .sector = static_cast<std::uint8_t>(lba % geometry.sectorsPerTrack + 1)};
}

std::uint32_t sectorsPerCall(std::uint32_t lba, std::uint32_t count, std::uint32_t sectorSize,
                             const std::optional<ChsGeometry>& chs) {
  // The result is 0 for a sector size of 0 or above 32 KiB, and for a count of 0.
  std::uint32_t n = sectorSize == 0 ? 0 : kMostBytesPerCall / sectorSize;
  if (chs && chs->sectorsPerTrack != 0) {
    // Block 40 on 18-sector tracks leaves 14 sectors, its own included.
    const std::uint32_t toTrackEnd = chs->sectorsPerTrack - lba % chs->sectorsPerTrack;
    n = toTrackEnd < n ? toTrackEnd : n;
  }
  return count < n ? count : n;
}

std::uint16_t systemErrorOfDiskStatus(std::uint8_t status) {
  switch (status) {
    case 0x80:  // timeout: the drive did not answer
    case 0xAA:
      return dos::kDriveNotReady;
    case 0x10:
      return kCrcError;
    case 0x40:
      return kSeekError;
    case 0x04:
      return kSectorNotFound;
    default:
      return dos::kGeneralFailure;
  }
}

}  // namespace tovrime::biosboot
