/*
 * Takes one pool allocation and cuts it into the read block and three line stores, which stay
 * valid while room_ holds it.
 */
#include "uefi/pool_scan_memory.h"

#include "core/entry_filter.h"

namespace tovrime::uefi {

std::optional<ScanBuffers> PoolScanMemory::obtain() {
  constexpr std::size_t kBlock = kBlockSize + kEntryFilterOverread;
  room_ = PoolBuffer(fw_, kBlock + 3 * kMaxLineLength);
  if (room_.empty()) {
    return std::nullopt;
  }
  char* at = static_cast<char*>(room_.data());
  // The stores follow the block and its overread: carry at kBlock, vendor one line length later,
  // device two.
  carry_.emplace(std::span<char>(at + kBlock, kMaxLineLength));
  vendor_.emplace(std::span<char>(at + kBlock + kMaxLineLength, kMaxLineLength));
  device_.emplace(std::span<char>(at + kBlock + 2 * kMaxLineLength, kMaxLineLength));
  return ScanBuffers{.block = std::span<char>(at, kBlock),
                     .carry = &*carry_,
                     .vendorName = &*vendor_,
                     .deviceName = &*device_};
}

}  // namespace tovrime::uefi
