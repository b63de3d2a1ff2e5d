// The scan's memory on DOS: its three far segments allocated from DOS for the run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pcbios/far_text_store.h"

namespace tovrime::dos {

class DosScanMemory final : public ScanMemory {
 public:
  // Takes the three segments from DOS; allocated() tells whether it had them.
  DosScanMemory();
  DosScanMemory(const DosScanMemory&) = delete;
  DosScanMemory& operator=(const DosScanMemory&) = delete;
  ~DosScanMemory();

  [[nodiscard]] bool allocated() const { return segments_[2] != 0; }
  std::optional<ScanBuffers> obtain() override { return memory_.obtain(); }

 private:
  [[nodiscard]] static std::array<std::uint16_t, 3> allocate();

  std::array<std::uint16_t, 3> segments_;
  pcbios::FarScanMemory memory_;
};

}  // namespace tovrime::dos
