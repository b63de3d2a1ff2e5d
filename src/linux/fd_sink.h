// Console output through a file descriptor: standard output, a pipe, a file.
#pragma once

#include "linux/byte_sink.h"

namespace tovrime {

class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

  // The errno of the first failed write, 0 while every write succeeded. After a failure
  // nothing more is written: the reader has lost the report's order already.
  [[nodiscard]] int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// The terminal's column count when fd is a terminal that reports one, else 80.
int terminalWidth(int fd);

}  // namespace tovrime
