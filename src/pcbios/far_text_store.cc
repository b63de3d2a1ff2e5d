/*
 * Keeps text outside the data segment: each store appends at its running size in its own segment
 * and copies pieces back out, and obtain() empties all three stores before lending them with the
 * block.
 */
#include "pcbios/far_text_store.h"

#include "pcbios/real_mode.h"

namespace tovrime::pcbios {

void FarTextStore::append(std::string_view bytes) {
  // size_ never passes kMaxLineLength, so this cannot wrap. Bytes beyond the room are dropped:
  // with 32740 held, 20 more add only 10.
  const std::size_t room = kMaxLineLength - size_;
  const std::size_t n = bytes.size() < room ? bytes.size() : room;
  if (n == 0) {
    return;
  }
  copyToFar(segment_, static_cast<std::uint16_t>(size_), bytes.data(),
            static_cast<std::uint16_t>(n));
  size_ += n;
}

void FarTextStore::copyOut(std::size_t offset, std::span<char> into) const {
  if (into.empty()) {
    return;
  }
  copyFromFar(into.data(), segment_, static_cast<std::uint16_t>(offset),
              static_cast<std::uint16_t>(into.size()));
}

FarScanMemory::FarScanMemory(const std::array<std::uint16_t, 3>& segments)
    : usable_(segments[0] != 0 && segments[1] != 0 && segments[2] != 0),
      carry_(segments[0]),
      vendor_(segments[1]),
      device_(segments[2]) {}

std::optional<ScanBuffers> FarScanMemory::obtain() {
  carry_.clear();
  vendor_.clear();
  device_.clear();
  if (!usable_) {
    return std::nullopt;
  }
  return ScanBuffers{.block = std::span<char>(block_),
                     .carry = &carry_,
                     .vendorName = &vendor_,
                     .deviceName = &device_};
}

}  // namespace tovrime::pcbios
