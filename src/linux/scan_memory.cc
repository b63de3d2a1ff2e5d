/*
 * Allocates the scan's block and text stores on the first successful obtain and returns pointers
 * to that same memory on later calls; the buffers stay valid as long as the HeapScanMemory lives.
 */
#include "linux/scan_memory.h"

#include <new>

#include "core/entry_filter.h"

namespace tovrime {

struct HeapScanMemory::Held {
  Held()
      : block(kBlockSize + kEntryFilterOverread),
        room(new char[3 * kMaxLineLength]),
        carry({room.get(), kMaxLineLength}),
        vendorName({room.get() + kMaxLineLength, kMaxLineLength}),
        deviceName({room.get() + 2 * kMaxLineLength, kMaxLineLength}) {}

  PageBuffer block;
  // Must stay declared before the three stores: members are initialised in declaration order, and
  // the stores take their addresses from room.
  std::unique_ptr<char[]> room;
  MemoryTextStore carry;
  MemoryTextStore vendorName;
  MemoryTextStore deviceName;
};

HeapScanMemory::HeapScanMemory() = default;
HeapScanMemory::~HeapScanMemory() = default;

std::optional<ScanBuffers> HeapScanMemory::obtain() {
  try {
    if (!held_) {
      held_ = std::make_unique<Held>();
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return ScanBuffers{.block = {held_->block.data(), kBlockSize + kEntryFilterOverread},
                     .carry = &held_->carry,
                     .vendorName = &held_->vendorName,
                     .deviceName = &held_->deviceName};
}

}  // namespace tovrime
