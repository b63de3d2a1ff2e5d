// The scan's memory on DOS: the block in the data segment, the carried line and the two names
// each in a segment of their own, which the data segment's 64 KiB could not hold beside the rest.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/database.h"
#include "core/entry_filter.h"
#include "core/text_store.h"

namespace tovrime::dos {

// Paragraphs of one store: room for the longest line.
inline constexpr std::uint16_t kStoreParagraphs = (kMaxLineLength + 15) / 16;

// A store of up to 32750 bytes at offset 0 of its own segment.
class FarTextStore final : public TextStore {
 public:
  explicit FarTextStore(std::uint16_t segment) : segment_(segment) {}
  [[nodiscard]] std::size_t size() const override { return size_; }
  void clear() override { size_ = 0; }
  void append(std::string_view bytes) override;
  void copyOut(std::size_t offset, std::span<char> into) const override;

 private:
  std::uint16_t segment_;
  std::size_t size_ = 0;
};

// The three segments, taken from DOS when the run starts, and the block.
class DosScanMemory final : public ScanMemory {
 public:
  static constexpr std::size_t kBlockSize = 16 * 1024;

  // Takes the three segments from DOS; allocated() tells whether it had them.
  DosScanMemory();
  DosScanMemory(const DosScanMemory&) = delete;
  DosScanMemory& operator=(const DosScanMemory&) = delete;
  ~DosScanMemory();

  [[nodiscard]] bool allocated() const { return segments_[2] != 0; }
  std::optional<ScanBuffers> obtain() override;

 private:
  std::array<std::uint16_t, 3> segments_{};
  FarTextStore carry_{0};
  FarTextStore vendor_{0};
  FarTextStore device_{0};
  std::array<char, kBlockSize + kEntryFilterOverread> block_{};
};

}  // namespace tovrime::dos
