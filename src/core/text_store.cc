#include "core/text_store.h"

#include <array>
#include <cstring>

namespace tovrime {

void MemoryTextStore::append(std::string_view bytes) {
  // Never past the room, whatever a caller hands over.
  const std::size_t n = bytes.size() < room_.size() - size_ ? bytes.size() : room_.size() - size_;
  if (n == 0) {
    return;  // an empty view may have no address at all
  }
  std::memcpy(room_.data() + size_, bytes.data(), n);
  size_ += n;
}

void MemoryTextStore::copyOut(std::size_t offset, std::span<char> into) const {
  if (into.empty()) {
    return;
  }
  std::memcpy(into.data(), room_.data() + offset, into.size());
}

void copyStored(const TextStore& source, std::size_t from, std::size_t length, TextStore& target) {
  target.clear();
  std::array<char, 256> piece{};
  while (length > 0) {
    const std::size_t n = length < piece.size() ? length : piece.size();
    source.copyOut(from, std::span<char>(piece.data(), n));
    target.append(std::string_view(piece.data(), n));
    from += n;
    length -= n;
  }
}

}  // namespace tovrime
