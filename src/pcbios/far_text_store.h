// The scan's memory in real mode: the block in the data segment, the carried line and the two
// names each in a segment of their own, which the data segment's 64 KiB could not hold beside
// the rest. Where the three segments come from is the platform's: DOS allocates them, the
// BIOS-booted program takes them from conventional memory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/database.h"
#include "core/entry_filter.h"
#include "core/text_store.h"

namespace tovrime::pcbios {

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

// The block and the three stores over segments of kStoreParagraphs each; a segment of 0 means
// the platform had none to give, and obtain() has nothing.
class FarScanMemory final : public ScanMemory {
 public:
  static constexpr std::size_t kBlockSize = 16 * 1024;

  explicit FarScanMemory(const std::array<std::uint16_t, 3>& segments);
  FarScanMemory(const FarScanMemory&) = delete;
  FarScanMemory& operator=(const FarScanMemory&) = delete;
  ~FarScanMemory() = default;

  std::optional<ScanBuffers> obtain() override;

 private:
  bool usable_;
  FarTextStore carry_;
  FarTextStore vendor_;
  FarTextStore device_;
  std::array<char, kBlockSize + kEntryFilterOverread> block_{};
};

}  // namespace tovrime::pcbios
