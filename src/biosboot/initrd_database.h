// pci.dbn as a Linux loader hands it over: the initrd, its physical address and size in the boot
// header, read into conventional memory a block at a time like the file, so that the scan over it
// is the same bounded one.
#pragma once

#include <cstdint>
#include <span>

#include "biosboot/extended_memory.h"
#include "core/database.h"

namespace tovrime::biosboot {

class InitrdDatabase final : public Database {
 public:
  InitrdDatabase(ExtendedMemory& memory, std::uint32_t address, std::uint32_t size)
      : memory_(memory), address_(address), size_(size) {}

  DatabaseResult open() override;
  // A failed move is DOS's general failure (31), as a disk's unknown fault is.
  DatabaseResult read(std::span<char> into) override;
  void close() override {}
  void explain(DatabaseFailure /*failure*/) override {}

 private:
  ExtendedMemory& memory_;
  std::uint32_t address_;
  std::uint32_t size_;
  std::uint32_t position_ = 0;
};

}  // namespace tovrime::biosboot
