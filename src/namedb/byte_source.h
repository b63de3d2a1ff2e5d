// Where the database's bytes come from: the file, or a test's bytes and faults.
#pragma once

#include <cstddef>
#include <span>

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

}  // namespace tovrime
