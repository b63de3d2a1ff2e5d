// Room for a line or a name of up to 32750 bytes, wherever the platform has it: in plain memory,
// or in a segment of its own on DOS, whose data segment cannot hold a line and two names.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tovrime {

// The longest line the database may hold, and so the longest name.
inline constexpr std::size_t kMaxLineLength = 32750;

class TextStore {
 public:
  [[nodiscard]] virtual std::size_t size() const = 0;
  virtual void clear() = 0;
  // The caller keeps the total within the store's room.
  virtual void append(std::string_view bytes) = 0;
  // Copies bytes [offset, offset + into.size()) out; the caller stays within size().
  virtual void copyOut(std::size_t offset, std::span<char> into) const = 0;

 protected:
  ~TextStore() = default;
};

// A store in memory the core can address: a span the platform hands over.
class MemoryTextStore final : public TextStore {
 public:
  explicit MemoryTextStore(std::span<char> room) : room_(room) {}
  [[nodiscard]] std::size_t size() const override { return size_; }
  void clear() override { size_ = 0; }
  void append(std::string_view bytes) override;
  void copyOut(std::size_t offset, std::span<char> into) const override;
  [[nodiscard]] std::string_view view() const { return {room_.data(), size_}; }

 private:
  std::span<char> room_;
  std::size_t size_ = 0;
};

// The bytes [from, from + length) of `source` put into `target` in its place, a piece at a time
// through a small buffer, so that neither store need be addressable.
void copyStored(const TextStore& source, std::size_t from, std::size_t length, TextStore& target);

}  // namespace tovrime
