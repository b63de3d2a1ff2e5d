// pci.dbn held in memory, such as the copy a UEFI image carries: opened and read front to back
// like the file, a block at a time, so the scan over it is the same bounded one.
#pragma once

#include <cstddef>
#include <span>

#include "core/database.h"

namespace tovrime {

class MemoryDatabase final : public Database {
 public:
  explicit MemoryDatabase(std::span<const char> bytes) : bytes_(bytes) {}

  DatabaseResult open() override;
  DatabaseResult read(std::span<char> into) override;
  void close() override {}
  // Memory never fails; the line rules' failures need no more words than the numbered report.
  void explain(DatabaseFailure /*failure*/) override {}

 private:
  std::span<const char> bytes_;
  std::size_t position_ = 0;
};

}  // namespace tovrime
