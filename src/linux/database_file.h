// pci.dbn in a directory, opened read-only.
#pragma once

#include <fcntl.h>

#include <string>
#include <string_view>

#include "core/database.h"
#include "linux/diagnostics.h"
#include "linux/fd.h"

namespace tovrime {

inline constexpr std::string_view kDatabaseName = "pci.dbn";

struct OpenedDatabase {
  Fd fd;                         // not valid when the open failed
  int error = 0;                 // errno of the failed open; EINTR: a signal came
  std::string path = "pci.dbn";  // the file opened, or the one that could not be
  std::string looked;            // where a database was looked for, when none was found
};

// Opens pci.dbn in dirFd (the working directory by default): the exact name, else the first
// entry that equals it ignoring letter case. An entry there is used even when it cannot be
// opened, so its own error is the one reported. Only when the directory holds no entry of that
// name at all is `installed` opened instead (when not empty): where the package put the
// database, for a run from any other directory.
OpenedDatabase openDatabase(int dirFd = AT_FDCWD, std::string_view installed = {});

// The database the run reads, with read(2) block by block. An open or read that a signal
// interrupts reports it, for the scan to act on a break or ask again. A failure is explained on
// `log` with the path and strerror.
class DatabaseFile final : public Database {
 public:
  DatabaseFile(int dirFd, std::string_view installed, Diagnostics& log)
      : dirFd_(dirFd), installed_(installed), log_(log) {}

  DatabaseResult open() override;
  DatabaseResult read(std::span<char> into) override;
  void close() override { opened_.fd.reset(); }
  void explain(DatabaseFailure failure) override;

 private:
  DatabaseResult failed(int error);

  int dirFd_;
  std::string installed_;
  Diagnostics& log_;
  OpenedDatabase opened_;
  int error_ = 0;  // errno of the last failure
};

}  // namespace tovrime
