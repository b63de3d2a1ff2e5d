#include "namedb/block_scanner.h"

#include "namedb/entry_filter.h"
#include "namedb/line_ends.h"
#include "namedb/scan.h"

namespace tovrime {
namespace {

bool isLineEnd(char c) {
  return c == kCr || c == kLf;
}

// Every line that starts in data[from, to) ends there too, to being just past a line end,
// and none is longer than kMaxLineLength. Steps from line end to line end a window at a time.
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

}  // namespace

BlockScanner::BlockScanner(const VendorKey& vendor, const DeviceKey& device)
    : vendor_(vendor),
      device_(device),
      storage_(kBlockSize + kEntryFilterOverread),
      block_(storage_.data()) {
  carry_.reserve(kMaxLineLength);
}

bool BlockScanner::fail() {
  lineTooLong_ = true;
  return false;
}

void BlockScanner::matchLine(std::string_view line) {
  // Normalising only shortens a line, so a line that does not start with a key as read
  // cannot start with it normalised: only candidates pay for the trim.
  const std::string_view vendorKey = vendor_.text();
  const std::string_view deviceKey = device_.text();
  if (line.starts_with(vendorKey)) {
    const std::string_view entry = normalizeLine(line);
    if (entry.starts_with(vendorKey)) {
      vendorName_.assign(entry.substr(std::min(entry.size(), vendorKey.size() + 1)));
    }
  } else if (line.starts_with(deviceKey)) {
    const std::string_view entry = normalizeLine(line);
    if (entry.starts_with(deviceKey)) {
      deviceName_.assign(entry.substr(std::min(entry.size(), deviceKey.size() + 1)));
    }
  }
}

bool BlockScanner::scanBlock(std::size_t size) {
  const std::string_view data(block_, size);
  std::size_t start = 0;
  if (skipLf_ && size > 0) {
    skipLf_ = false;
    start = data[0] == kLf ? 1 : 0;
  }
  if (!carry_.empty()) {
    // The line carried over from the last block ends here, or runs on.
    const std::size_t end = findLineEnd(data, start, size);
    if (carry_.size() + (end - start) > kMaxLineLength) {
      return fail();
    }
    carry_.append(data.substr(start, end - start));
    if (end == size) {
      return true;
    }
    matchLine(carry_);
    carry_.clear();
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
    at = findEntryCandidate(data.data(), at, size, vendor_, device_);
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
      matchLine(data.substr(at, end - at));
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
    matchLine(data.substr(tail, limit - tail));
    return false;
  }
  carry_.assign(data.substr(tail));
  skipLf_ = tail == size && lastEnd != std::string_view::npos && data[lastEnd] == kCr;
  return true;
}

void BlockScanner::finish() {
  if (!carry_.empty()) {
    matchLine(carry_);
    carry_.clear();
  }
}

}  // namespace tovrime
