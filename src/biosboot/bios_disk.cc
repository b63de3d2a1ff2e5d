/*
 * Probes the drive once in the constructor, then serves reads of whole sectors by passing each
 * group through the bounce buffer. The probe settles the addressing mode, sector size and
 * geometry, and every later read depends on them. A read splits its span into calls, retries each
 * failed call after a reset, and copies the sectors out before the next call overwrites the
 * buffer. BIOS statuses stay internal; the caller gets 0 or a system error number.
 */
#include "biosboot/bios_disk.h"

#include <array>

#include "core/error_numbers.h"
#include "pcbios/real_mode.h"

namespace tovrime::biosboot {
namespace {

using pcbios::dataCall;
using pcbios::offsetOf;
using pcbios::softwareInterrupt;

constexpr std::uint8_t kDisk = 0x13;
// A failed read is tried again this often, after a reset: a floppy's motor spinning up fails
// the first reads.
constexpr int kRetries = 3;
// 08h's answer for a sector beyond the geometry (or one CHS cannot address).
constexpr std::uint8_t kSectorNotFound = 0x04;

// The extended reads' disk address packet (42h, DS:SI).
struct [[gnu::packed]] AddressPacket {
  std::uint8_t size = 16;
  std::uint8_t reserved = 0;
  std::uint16_t count = 0;
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
  std::uint32_t lbaLow = 0;
  std::uint32_t lbaHigh = 0;
};
static_assert(sizeof(AddressPacket) == 16);

// 48h's drive parameters: the sector size at offset 24.
constexpr std::size_t kParametersSize = 0x1A;
constexpr std::size_t kBytesPerSectorAt = 0x18;

// Carry clear is not enough: the BIOS must also answer with the signature's bytes swapped, 55AAh
// to AA55h, and set the bit for the packet calls.
bool hasExtensions(std::uint8_t drive) {
  Processor regs;
  regs.ax = 0x4100;
  regs.bx = 0x55AA;
  regs.dx = drive;
  softwareInterrupt(kDisk, regs);
  // Bit 0 of CX: the extended disk access calls 42h-44h, 47h and 48h.
  return !regs.carry() && regs.bx == 0xAA55 && (regs.ecx & 1U) != 0;
}

// The sector size 48h gives, or nothing.
std::optional<std::uint16_t> parameterSectorSize(std::uint8_t drive) {
  std::array<std::uint8_t, kParametersSize> parameters{};
  // The call reads the buffer's size from its first word, so it must be set beforehand.
  parameters[0] = kParametersSize;
  Processor regs = dataCall(0x4800);
  regs.dx = drive;
  regs.si = offsetOf(parameters.data());
  softwareInterrupt(kDisk, regs);
  const auto size = static_cast<std::uint16_t>(parameters[kBytesPerSectorAt] |
                                               (parameters[kBytesPerSectorAt + 1] << 8));
  // Only powers of two from 512 to 4096 pass: bytes 00h 08h give 2048, and 2048 & 2047 is 0. A
  // buffer left zeroed gives 0 and is refused.
  if (regs.carry() || size < 512 || size > 4096 || (size & (size - 1)) != 0) {
    return std::nullopt;
  }
  return size;
}

std::optional<ChsGeometry> driveGeometry(std::uint8_t drive) {
  Processor regs;
  regs.ax = 0x0800;
  regs.dx = drive;
  softwareInterrupt(kDisk, regs);
  if (regs.carry()) {
    return std::nullopt;
  }
  const ChsGeometry geometry = geometryFrom(static_cast<std::uint16_t>(regs.ecx), regs.dx);
  if (geometry.sectorsPerTrack == 0) {
    return std::nullopt;
  }
  return geometry;
}

}  // namespace

BiosDisk::BiosDisk(std::uint8_t drive, std::uint16_t bounce) : drive_(drive), bounce_(bounce) {
  extended_ = hasExtensions(drive);
  if (extended_) {
    sectorSize_ = parameterSectorSize(drive).value_or(512);
  } else {
    chs_ = driveGeometry(drive);
  }
}

void BiosDisk::reset() const {
  Processor regs;
  regs.ax = 0x0000;
  regs.dx = drive_;
  softwareInterrupt(kDisk, regs);
}

std::uint8_t BiosDisk::readOnce(std::uint32_t lba, std::uint32_t count) {
  if (extended_) {
    AddressPacket packet;
    packet.count = static_cast<std::uint16_t>(count);
    packet.segment = bounce_;
    packet.lbaLow = lba;
    Processor regs = dataCall(0x4200);
    regs.dx = drive_;
    regs.si = offsetOf(&packet);
    softwareInterrupt(kDisk, regs);
    // Carry with AH 0 becomes FFh, since a plain 0 would pass for success.
    return regs.carry() ? (regs.ah() == 0 ? 0xFF : regs.ah()) : 0;
  }
  const std::optional<ChsAddress> at = chs_ ? chsOf(lba, *chs_) : std::nullopt;
  if (!at) {
    return kSectorNotFound;
  }
  Processor regs;
  regs.ax = static_cast<std::uint16_t>(0x0200 | count);
  // CH takes the cylinder's low eight bits, CL its top two above the sector: cylinder 2A5h, sector
  // 9 gives CX A589h.
  regs.ecx = static_cast<std::uint32_t>(((at->cylinder & 0xFFU) << 8) |
                                        ((at->cylinder >> 2) & 0xC0U) | at->sector);
  regs.dx = static_cast<std::uint16_t>((at->head << 8) | drive_);
  regs.es = bounce_;
  regs.bx = 0;
  softwareInterrupt(kDisk, regs);
  return regs.carry() ? (regs.ah() == 0 ? 0xFF : regs.ah()) : 0;
}

std::uint16_t BiosDisk::read(std::uint32_t lba, std::span<char> into) {
  if (bounce_ == 0) {
    return dos::kInsufficientMemory;
  }
  // Rounds down: a tail shorter than a sector is left untouched, and still returns 0.
  std::uint32_t left = static_cast<std::uint32_t>(into.size()) / sectorSize_;
  std::size_t at = 0;
  while (left > 0) {
    // Must be between 1 and `left`, or the loop would not end properly.
    const std::uint32_t n = sectorsPerCall(lba, left, sectorSize_, chs_);
    std::uint8_t status = readOnce(lba, n);
    for (int retry = 0; status != 0 && retry < kRetries; ++retry) {
      reset();
      status = readOnce(lba, n);
    }
    if (status != 0) {
      // Sectors from earlier calls are already in `into` when a later one fails.
      return systemErrorOfDiskStatus(status);
    }
    const std::uint32_t bytes = n * sectorSize_;
    pcbios::copyFromFar(into.data() + at, bounce_, 0, static_cast<std::uint16_t>(bytes));
    at += bytes;
    lba += n;
    left -= n;
  }
  return 0;
}

}  // namespace tovrime::biosboot
