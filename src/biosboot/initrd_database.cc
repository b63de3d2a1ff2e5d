#include "biosboot/initrd_database.h"

#include <cstring>

#include "biosboot/block_move.h"
#include "core/error_numbers.h"

namespace tovrime::biosboot {

DatabaseResult InitrdDatabase::open() {
  position_ = 0;
  return DatabaseResult{};
}

DatabaseResult InitrdDatabase::read(std::span<char> into) {
  constexpr std::uint32_t kMaxBytes = kBlockMoveMaxWords * 2;
  const std::uint32_t left = size_ - position_;
  std::uint32_t n = into.size() < left ? static_cast<std::uint32_t>(into.size()) : left;
  if (n > kMaxBytes) {
    n = kMaxBytes;
  }
  // The BIOS moves words: an odd last byte comes through a word of its own, so that nothing past
  // the n bytes asked for is written (the word's other byte, past the initrd, is only read).
  const std::uint32_t even = n & ~std::uint32_t{1};
  std::uint8_t status = 0;
  if (even != 0) {
    status = memory_.copy(address_ + position_, into.first(even));
  }
  if (status == 0 && even != n) {
    char word[2];
    status = memory_.copy(address_ + position_ + even, word);
    into[even] = word[0];
  }
  if (status != 0) {
    return DatabaseResult{.failed = true, .systemError = dos::kGeneralFailure};
  }
  position_ += n;
  return DatabaseResult{.size = n};
}

}  // namespace tovrime::biosboot
