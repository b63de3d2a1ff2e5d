// The database scan, one block at a time: only lines that may be entries of the adapter's
// keys are looked at closely; line ends are found with memchr-class searches.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "namedb/keys.h"
#include "platform/page_buffer.h"

namespace tovrime {

inline constexpr std::size_t kBlockSize = std::size_t{128} * 1024;
inline constexpr std::size_t kMaxLineLength = 32750;

class BlockScanner {
 public:
  BlockScanner(const VendorKey& vendor, const DeviceKey& device);
  BlockScanner(const BlockScanner&) = delete;
  BlockScanner& operator=(const BlockScanner&) = delete;
  ~BlockScanner() = default;

  // Where the next block is read to: kBlockSize bytes, with room behind them for the filter.
  // It starts on a page boundary: the kernel copies into an aligned buffer much faster.
  [[nodiscard]] char* block() { return block_; }

  // Takes the first `size` bytes of block() as the data following all before. False once the
  // data has ended at a Ctrl-Z, or a line is longer than kMaxLineLength.
  bool scanBlock(std::size_t size);
  // The end of the file: ends the last line.
  void finish();

  [[nodiscard]] bool lineTooLong() const { return lineTooLong_; }
  // Inside a line, or just after its CR with an LF perhaps to come: a read now is part of
  // reading a line, not of the test for the end of the data.
  [[nodiscard]] bool insideLine() const { return !carry_.empty() || skipLf_; }

  [[nodiscard]] const std::string& vendorName() const { return vendorName_; }
  [[nodiscard]] const std::string& deviceName() const { return deviceName_; }

 private:
  void matchLine(std::string_view line);
  bool scanLines(std::string_view data, std::size_t start);
  bool fail();

  VendorKey vendor_;
  DeviceKey device_;
  PageBuffer storage_;
  char* block_;
  std::string carry_;    // the start of a line that runs on into the next block
  bool skipLf_ = false;  // the last block ended in CR: an LF first in the next one belongs to it
  bool lineTooLong_ = false;
  std::string vendorName_;
  std::string deviceName_;
};

}  // namespace tovrime
