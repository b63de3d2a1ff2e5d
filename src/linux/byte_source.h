// Where tovrime-mkdb's input comes from: a file, or a test's bytes and faults.
#pragma once

#include <cstddef>
#include <span>
#include <utility>

#include "linux/fd.h"

namespace tovrime {

struct SourceRead {
  std::size_t size = 0;  // bytes read; 0 with no error at the end of the data
  int error = 0;         // errno of a failed read
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual SourceRead read(std::span<char> into) = 0;
};

// A file read front to back with read(2). A read that a signal interrupts reports EINTR.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(Fd fd) : fd_(std::move(fd)) {}
  SourceRead read(std::span<char> into) override {
    const ssize_t n = ::read(fd_.get(), into.data(), into.size());
    if (n < 0) {
      return {0, errno};
    }
    return {static_cast<std::size_t>(n), 0};
  }

 private:
  Fd fd_;
};

}  // namespace tovrime
