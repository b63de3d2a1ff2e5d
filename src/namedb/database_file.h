// pci.dbn in a directory, opened read-only.
#pragma once

#include <fcntl.h>

#include <optional>
#include <string>
#include <string_view>

#include "namedb/scan.h"
#include "platform/fd.h"

namespace tovrime {

inline constexpr std::string_view kDatabaseName = "pci.dbn";

// A file read front to back with read(2), block by block. A read that a signal interrupts
// reports EINTR, for the scan to act on a break or read again.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(Fd fd) : fd_(std::move(fd)) {}
  SourceRead read(std::span<char> into) override;

 private:
  Fd fd_;
};

// Opens pci.dbn in dirFd (the working directory by default): the exact name, else the first
// entry that equals it ignoring letter case. An entry there is used even when it cannot be
// opened, so its own error is the one reported. Only when the directory holds no entry of that
// name at all is `installed` opened instead (when not empty): where the package put the
// database, for a run from any other directory.
OpenedDatabase openDatabase(int dirFd = AT_FDCWD, std::string_view installed = {});

}  // namespace tovrime
