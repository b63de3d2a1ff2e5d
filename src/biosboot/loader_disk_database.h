// pci.dbn for the image a Linux loader started without an initrd: the file on the first hard disk
// as the media's boot reads it, where that disk is one of the media; a disk with no FAT volume to
// read, such as an installed system's, has no pci.dbn (error 53), not a damaged medium.
#pragma once

#include <span>

#include "biosboot/medium_error.h"
#include "core/database.h"

namespace tovrime::biosboot {

class LoaderDiskDatabase final : public Database {
 public:
  explicit LoaderDiskDatabase(Database& medium) : medium_(medium) {}

  DatabaseResult open() override {
    DatabaseResult opened = medium_.open();
    if (opened.failed && opened.systemError == kMediumDamaged) {
      opened.systemError = kNoSuchFile;
    }
    return opened;
  }
  DatabaseResult read(std::span<char> into) override { return medium_.read(into); }
  void close() override { medium_.close(); }
  void explain(DatabaseFailure failure) override { medium_.explain(failure); }

 private:
  Database& medium_;
};

}  // namespace tovrime::biosboot
