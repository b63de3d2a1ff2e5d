// PLACEHOLDER until the medium's FAT reader lands: no pci.dbn is ever found (error 53).
#pragma once

#include "biosboot/sector_source.h"
#include "core/database.h"

namespace tovrime::biosboot {

class MediumDatabase final : public Database {
 public:
  explicit MediumDatabase(SectorSource& /*source*/) {}
  DatabaseResult open() override { return {.failed = true, .systemError = 2}; }
  DatabaseResult read(std::span<char> /*into*/) override { return {}; }
  void close() override {}
  void explain(DatabaseFailure /*failure*/) override {}
};

}  // namespace tovrime::biosboot
