// A file written under a temporary name beside its target and renamed into place when whole.
#pragma once

#include <string>

#include "linux/fd.h"

namespace tovrime::mkdb {

class ReplacingFile {
 public:
  // Creates the temporary file; errno is in error() when that failed.
  explicit ReplacingFile(std::string target);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // A file never committed is removed: the target keeps what it had.
  ~ReplacingFile();

  [[nodiscard]] int error() const { return error_; }
  [[nodiscard]] int fd() const { return fd_.get(); }

  // Flushes the data to disk, gives the file the usual mode and renames it over the target.
  // Returns 0 or the errno of the step that failed.
  int commit();

 private:
  std::string target_;
  std::string temporary_;
  Fd fd_;
  int error_ = 0;
  bool committed_ = false;
};

}  // namespace tovrime::mkdb
