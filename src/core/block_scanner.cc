#include "core/block_scanner.h"

#include "core/line_ends.h"
#include "core/scan.h"

namespace tovrime {
namespace {

bool isLineEnd(char c) {
  return c == kCr || c == kLf;
}

// data[from, to), with from <= to <= data.size().
std::string_view slice(std::string_view data, std::size_t from, std::size_t to) {
  return {data.data() + from, to - from};
}

// The line from byte `from` on, or nothing when it is no longer.
std::string_view after(std::string_view line, std::size_t from) {
  return from < line.size() ? slice(line, from, line.size()) : std::string_view();
}

bool startsWith(std::string_view text, std::string_view key) {
  return text.size() >= key.size() && slice(text, 0, key.size()) == key;
}

// Every line that starts in data[from, to) ends there too, to being just past a line end,
// and none is longer than 32750 bytes. Steps from line end to line end a window at a time.
bool linesFit(std::string_view data, std::size_t from, std::size_t to) {
  while (to - from > kMaxLineLength) {
    const std::size_t end = findLastLineEnd(data, from, from + kMaxLineLength + 1);
    if (end == std::string_view::npos) {
      return false;
    }
    from = end + 1;
  }
  return true;
}

// How long the stored line is once normalised: the trailing blanks, "0"s and "1"s go, read
// from the end a piece at a time.
std::size_t normalizedLength(const TextStore& line) {
  std::size_t n = line.size();
  for (const char strip : {' ', '0', '1'}) {
    std::array<char, 256> piece{};
    while (n > 0) {
      const std::size_t size = n < piece.size() ? n : piece.size();
      line.copyOut(n - size, std::span<char>(piece.data(), size));
      std::size_t kept = size;
      while (kept > 0 && piece[kept - 1] == strip) {
        --kept;
      }
      n -= size - kept;
      if (kept > 0) {
        break;
      }
    }
  }
  return n;
}

}  // namespace

BlockScanner::BlockScanner(const VendorKey& vendor, const DeviceKey& device,
                           const ScanBuffers& buffers, CandidateFinder find)
    : vendor_(vendor),
      device_(device),
      candidateKeys_(candidateKeysOf(vendor, device)),
      find_(find),
      readArea_(buffers.block.first(buffers.block.size() - kEntryFilterOverread)),
      carry_(*buffers.carry),
      vendorName_(*buffers.vendorName),
      deviceName_(*buffers.deviceName) {
  carry_.clear();
  vendorName_.clear();
  deviceName_.clear();
}

bool BlockScanner::fail() {
  lineTooLong_ = true;
  return false;
}

void BlockScanner::matchLine(std::string_view line) {
  if (line.size() > kMaxLineLength) {
    return;  // the scan fails on this line once the block's line ends have been checked
  }
  // Normalising only shortens a line, so a line that does not start with a key as read
  // cannot start with it normalised: only candidates pay for the trim.
  const std::string_view vendorKey = vendor_.text();
  const std::string_view deviceKey = device_.text();
  if (startsWith(line, vendorKey)) {
    const std::string_view entry = normalizeLine(line);
    if (startsWith(entry, vendorKey)) {
      vendorName_.clear();
      vendorName_.append(after(entry, vendorKey.size() + 1));
    }
  } else if (startsWith(line, deviceKey)) {
    const std::string_view entry = normalizeLine(line);
    if (startsWith(entry, deviceKey)) {
      deviceName_.clear();
      deviceName_.append(after(entry, deviceKey.size() + 1));
    }
  }
}

void BlockScanner::matchCarry() {
  const std::size_t size = carry_.size();
  const std::string_view head(carryHead_.data(),
                              size < carryHead_.size() ? size : carryHead_.size());
  TextStore* name = nullptr;
  std::size_t keySize = 0;
  if (startsWith(head, vendor_.text())) {
    name = &vendorName_;
    keySize = vendor_.text().size();
  } else if (startsWith(head, device_.text())) {
    name = &deviceName_;
    keySize = device_.text().size();
  }
  if (name != nullptr) {
    const std::size_t length = normalizedLength(carry_);
    if (length >= keySize) {
      const std::size_t from = keySize + 1;
      copyStored(carry_, from, length > from ? length - from : 0, *name);
    }
  }
  carry_.clear();
}

void BlockScanner::carryOn(std::string_view piece) {
  const std::size_t size = carry_.size();
  for (std::size_t i = 0; size + i < carryHead_.size() && i < piece.size(); ++i) {
    carryHead_[size + i] = piece[i];
  }
  carry_.append(piece);
}

bool BlockScanner::scanBlock(std::size_t size) {
  const std::string_view data(readArea_.data(), size);
  std::size_t start = 0;
  if (skipLf_ && size > 0) {
    skipLf_ = false;
    start = data[0] == kLf ? 1 : 0;
  }
  if (carry_.size() != 0) {
    // The line carried over from the last block ends here, or runs on.
    const std::size_t end = findLineEnd(data, start, size);
    if (carry_.size() + (end - start) > kMaxLineLength) {
      return fail();
    }
    carryOn(slice(data, start, end));
    if (end == size) {
      return true;
    }
    matchCarry();
    if (data[end] == kCtrlZ) {
      return false;
    }
    start = end + 1;
    if (data[end] == kCr) {
      if (start == size) {
        skipLf_ = true;
        return true;
      }
      start += data[start] == kLf ? 1 : 0;
    }
  }
  return scanLines(data, start);
}

// data[start] begins a line.
bool BlockScanner::scanLines(std::string_view data, std::size_t start) {
  const std::size_t size = data.size();
  std::size_t limit = size;  // the end of the data in this block: a Ctrl-Z, or the block's end
  for (std::size_t at = start;; ++at) {
    at = find_(data.data(), at, size, candidateKeys_);
    if (at == size) {
      break;
    }
    if (data[at] == kCtrlZ) {
      limit = at;
      break;
    }
    if (at == start || isLineEnd(data[at - 1])) {
      const std::size_t end = findLineEnd(data, at, size);
      if (end == size) {
        break;  // the line runs on into the next block: carried below
      }
      matchLine(slice(data, at, end));
      at = end - 1;  // go on from the line end, which may be a Ctrl-Z
    }
  }

  const std::size_t lastEnd = findLastLineEnd(data, start, limit);
  const std::size_t tail = lastEnd == std::string_view::npos ? start : lastEnd + 1;
  if (!linesFit(data, start, tail) || limit - tail > kMaxLineLength) {
    return fail();
  }
  if (limit < size) {
    // Ctrl-Z ends the data and, with it, the last line.
    matchLine(slice(data, tail, limit));
    return false;
  }
  carryOn(slice(data, tail, size));
  skipLf_ = tail == size && lastEnd != std::string_view::npos && data[lastEnd] == kCr;
  return true;
}

void BlockScanner::finish() {
  if (carry_.size() != 0) {
    matchCarry();
  }
}

}  // namespace tovrime
