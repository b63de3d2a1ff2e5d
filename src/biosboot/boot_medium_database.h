// pci.dbn where the boot medium keeps it: \EFI\BOOT\PCI.DBN on the stick and the CD, the file the
// UEFI images read beside them, so that one copied-over file updates both; else \PCI.DBN, the
// floppy's.
#pragma once

#include <span>

#include "biosboot/medium_database.h"
#include "biosboot/sector_source.h"
#include "core/database.h"

namespace tovrime::biosboot {

class BootMediumDatabase final : public Database {
 public:
  // `sectorBuffer` as MediumDatabase takes it; the two paths are tried one after the other.
  BootMediumDatabase(SectorSource& source, std::span<char> sectorBuffer)
      : beside_(source, sectorBuffer, "EFI/BOOT/PCI.DBN"), root_(source, sectorBuffer, "PCI.DBN") {}

  // The second path only where the first names no file; any other failure is reported as it is.
  DatabaseResult open() override;
  DatabaseResult read(std::span<char> into) override { return opened_->read(into); }
  void close() override { opened_->close(); }
  void explain(DatabaseFailure failure) override { opened_->explain(failure); }

 private:
  MediumDatabase beside_;
  MediumDatabase root_;
  MediumDatabase* opened_ = &beside_;
};

}  // namespace tovrime::biosboot
