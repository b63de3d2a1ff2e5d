// pci.dbn, read-only: in the UEFI Shell's current directory when the shell started the program
// (FAT ignores the letter case), else in the directory that holds the .efi file, as the Linux
// build falls back to its installed database.
#pragma once

#include <cstddef>

#include "core/database.h"
#include "uefi/efi.h"

namespace tovrime::uefi {

class FirmwareDatabase final : public Database {
 public:
  // `shell` is null when the firmware started the program as a boot application.
  FirmwareDatabase(const Firmware& fw, EFI_SHELL_PROTOCOL* shell) : fw_(fw), shell_(shell) {}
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
  EFI_FILE_HANDLE file_ = nullptr;         // opened on the image's own volume
};

}  // namespace tovrime::uefi
