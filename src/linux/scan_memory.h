// The scan's memory on Linux: a page-aligned block of 128 KiB and three stores of a line's
// length, taken when the scan starts.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "core/database.h"
#include "core/text_store.h"
#include "linux/page_buffer.h"

namespace tovrime {

// The kernel copies into a page-aligned buffer much faster, and large reads mean few calls.
inline constexpr std::size_t kBlockSize = std::size_t{128} * 1024;

class HeapScanMemory final : public ScanMemory {
 public:
  HeapScanMemory();
  HeapScanMemory(const HeapScanMemory&) = delete;
  HeapScanMemory& operator=(const HeapScanMemory&) = delete;
  ~HeapScanMemory();

  // Nothing when the memory cannot be had. The stores' pages are touched only as lines and
  // names fill them.
  std::optional<ScanBuffers> obtain() override;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

}  // namespace tovrime
