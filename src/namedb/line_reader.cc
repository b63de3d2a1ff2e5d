#include "namedb/line_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace tovrime {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1A';

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// High bit set in each byte of x that is zero; exact up to the first zero byte.
constexpr std::uint64_t zeroBytes(std::uint64_t x) {
  return (x - kOnes) & ~x & kHighs;
}

}  // namespace

LineReader::LineReader(ByteSource& source, const BreakFlag* breakFlag)
    : source_(source), break_(breakFlag) {
  try {
    block_.resize(kBlockSize);
    spill_.reserve(kMaxLineLength);
  } catch (const std::bad_alloc&) {
    fail(kOutOfMemory, kLineReadLocation);
  }
}

void LineReader::fail(int errorNumber, int location) {
  if (!error_) {
    error_ = FileError{errorNumber, location};
  }
}

bool LineReader::fill(int location) {
  if (pos_ < end_) {
    return true;
  }
  if (error_ || atEof_ || interrupted_) {
    return false;
  }
  if (break_ != nullptr && break_->pending()) {
    interrupted_ = true;
    return false;
  }
  const SourceRead r = source_.read(block_);
  if (r.error != 0) {
    fail(errorNumberForErrno(r.error), location);
    return false;
  }
  pos_ = 0;
  end_ = r.size;
  atEof_ = r.size == 0;
  return !atEof_;
}

bool LineReader::atEndOfData() {
  if (!fill(kEndTestLocation)) {
    return true;
  }
  if (skipLf_) {
    skipLf_ = false;
    if (block_[pos_] == kLf) {
      ++pos_;
      if (!fill(kEndTestLocation)) {
        return true;
      }
    }
  }
  return block_[pos_] == kCtrlZ;
}

// The first CR, LF or Ctrl-Z at or after pos_, or end_: eight bytes a step.
std::size_t LineReader::findLineEnd() const {
  const char* data = block_.data();
  std::size_t i = pos_;
  for (; i + 8 <= end_; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, data + i, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
      w = __builtin_bswap64(w);  // the first byte in memory becomes the lowest
    }
    const std::uint64_t hits = zeroBytes(w ^ (kOnes * kCr)) | zeroBytes(w ^ (kOnes * kLf)) |
                               zeroBytes(w ^ (kOnes * kCtrlZ));
    if (hits != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    }
  }
  for (; i < end_; ++i) {
    const char c = data[i];
    if (c == kCr || c == kLf || c == kCtrlZ) {
      return i;
    }
  }
  return end_;
}

std::string_view LineReader::readLine() {
  spill_.clear();
  for (;;) {
    const std::size_t stop = findLineEnd();
    const std::size_t length = stop - pos_;
    if (spill_.size() + length > kMaxLineLength) {
      fail(kLineTooLong, kLineReadLocation);
      return {};
    }
    if (stop < end_) {
      std::string_view line(block_.data() + pos_, length);
      if (!spill_.empty()) {
        spill_.append(line);
        line = spill_;
      }
      const char terminator = block_[stop];
      if (terminator == kCtrlZ) {
        pos_ = stop;  // left unread: the next end test finds it
      } else {
        pos_ = stop + 1;
        skipLf_ = terminator == kCr;
      }
      return line;
    }
    spill_.append(block_.data() + pos_, length);
    pos_ = end_;
    if (!fill(kLineReadLocation)) {
      // The end of the file ends the last line; a failure or a break drops it.
      return atEof_ ? std::string_view(spill_) : std::string_view();
    }
  }
}

}  // namespace tovrime
