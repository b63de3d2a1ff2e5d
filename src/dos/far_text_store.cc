/*
 * Keeps the scan's long texts in DOS memory blocks, reached by far copies. DosScanMemory takes the
 * blocks in its constructor, lends them out as stores through obtain and frees them in its
 * destructor, so the stores must not be used after it is gone.
 */
#include "dos/far_text_store.h"

#include "dos/dos_services.h"
#include "dos/real_mode.h"

namespace tovrime::dos {

void FarTextStore::append(std::string_view bytes) {
  // size_ never passes kMaxLineLength, so this cannot wrap. What does not fit is cut: with 10
  // bytes of room, 25 bytes leave their first 10.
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

DosScanMemory::DosScanMemory() {
  for (std::uint16_t& segment : segments_) {
    const std::optional<std::uint16_t> got = allocateParagraphs(kStoreParagraphs);
    if (!got) {
      // Segments fill in order, so a nonzero last one proves that all three were had, which is
      // what allocated() tests.
      return;  // the destructor gives back those had
    }
    segment = *got;
  }
  carry_ = FarTextStore(segments_[0]);
  vendor_ = FarTextStore(segments_[1]);
  device_ = FarTextStore(segments_[2]);
}

DosScanMemory::~DosScanMemory() {
  for (const std::uint16_t segment : segments_) {
    // 0 marks a segment that DOS never gave.
    if (segment != 0) {
      freeParagraphs(segment);
    }
  }
}

std::optional<ScanBuffers> DosScanMemory::obtain() {
  carry_.clear();
  vendor_.clear();
  device_.clear();
  if (!allocated()) {
    return std::nullopt;
  }
  return ScanBuffers{.block = std::span<char>(block_),
                     .carry = &carry_,
                     .vendorName = &vendor_,
                     .deviceName = &device_};
}

}  // namespace tovrime::dos
