// The scan's memory from the firmware's pool: a block of 128 KiB and three stores of a line's
// length, taken when the scan starts.
#pragma once

#include <optional>

#include "core/database.h"
#include "core/text_store.h"
#include "uefi/pool.h"

namespace tovrime::uefi {

class PoolScanMemory final : public ScanMemory {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{128} * 1024;

  explicit PoolScanMemory(const Firmware& fw) : fw_(fw) {}
  // Nothing when the pool has no room: the report's error 7.
  std::optional<ScanBuffers> obtain() override;

 private:
  Firmware fw_;
  PoolBuffer room_;
  std::optional<MemoryTextStore> carry_;
  std::optional<MemoryTextStore> vendor_;
  std::optional<MemoryTextStore> device_;
};

}  // namespace tovrime::uefi
