// pci.dbn, read-only: in the UEFI Shell's current directory when the shell started the program
// (FAT ignores the letter case), else in the directory that holds the .efi file, as the Linux
// build falls back to its installed database; else the copy the image carries. That copy is taken
// only where neither directory holds a pci.dbn, or where the image's device has no file system the
// firmware reads (a loader that read the image from ext4): a file that is there but fails is
// reported, and a pci.dbn file always wins over the copy inside.
#pragma once

#include <cstddef>
#include <span>

#include "core/database.h"
#include "core/memory_database.h"
#include "uefi/efi.h"

namespace tovrime::uefi {

class FirmwareDatabase final : public Database {
 public:
  // `shell` is null when the firmware started the program as a boot application; `inside` is
  // the image's own copy, empty when it carries none.
  FirmwareDatabase(const Firmware& fw, EFI_SHELL_PROTOCOL* shell, std::span<const char> inside)
      : fw_(fw), shell_(shell), inside_(inside), carriesInside_(!inside.empty()) {}
  FirmwareDatabase(const FirmwareDatabase&) = delete;
  FirmwareDatabase& operator=(const FirmwareDatabase&) = delete;
  ~FirmwareDatabase() { close(); }

  DatabaseResult open() override;
  DatabaseResult read(std::span<char> into) override;
  void close() override;
  // The firmware's console is the report's own screen: the numbered report says it all.
  void explain(DatabaseFailure /*failure*/) override {}

 private:
  EFI_STATUS openInShellDirectory();
  EFI_STATUS openBesideImage();

  Firmware fw_;
  EFI_SHELL_PROTOCOL* shell_;
  SHELL_FILE_HANDLE shellFile_ = nullptr;  // opened through the shell
  EFI_FILE_PROTOCOL* file_ = nullptr;      // opened on the image's own volume
  MemoryDatabase inside_;
  bool carriesInside_;
  bool readingInside_ = false;
};

}  // namespace tovrime::uefi
