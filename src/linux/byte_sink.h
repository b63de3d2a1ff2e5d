// Where the console's rows go: the terminal, a pipe, or a test's buffer.
#pragma once

#include <string_view>

namespace tovrime {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Bytes already encoded for the terminal; each call is one console item or line end.
  virtual void write(std::string_view bytes) = 0;
};

}  // namespace tovrime
