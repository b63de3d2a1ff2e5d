/*
 * Copies from the held bytes at a running position that opening rewinds; at the end a read gives
 * size 0, which stops the scan.
 */
#include "core/memory_database.h"

#include <cstring>

namespace tovrime {

DatabaseResult MemoryDatabase::open() {
  position_ = 0;
  return DatabaseResult{};
}

DatabaseResult MemoryDatabase::read(std::span<char> into) {
  const std::size_t left = bytes_.size() - position_;
  const std::size_t n = into.size() < left ? into.size() : left;
  std::memcpy(into.data(), bytes_.data() + position_, n);
  position_ += n;
  return DatabaseResult{.size = n};
}

}  // namespace tovrime
