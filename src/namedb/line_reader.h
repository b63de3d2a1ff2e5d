// pci.dbn's lines: CR, CR LF or LF ends a line, Ctrl-Z ends the data, at most 32750 bytes each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "namedb/byte_source.h"
#include "namedb/error_numbers.h"
#include "report/break_flag.h"

namespace tovrime {

class LineReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  static constexpr std::size_t kMaxLineLength = 32750;

  // A pending break request stops the reading at the next block, as if the data ended.
  explicit LineReader(ByteSource& source, const BreakFlag* breakFlag = nullptr);

  // Yes when no byte is left or the next one is Ctrl-Z (which is never taken); also once
  // reading has failed or stopped.
  bool atEndOfData();
  // The next line without its line end. Call only after atEndOfData said no. The view
  // lasts until the next call of either operation.
  std::string_view readLine();

  [[nodiscard]] const std::optional<FileError>& error() const { return error_; }
  [[nodiscard]] bool interrupted() const { return interrupted_; }

 private:
  // True when a byte is ready at pos_; reads the next block when the current one is used up.
  bool fill(int location);
  [[nodiscard]] std::size_t findLineEnd() const;
  void fail(int errorNumber, int location);

  ByteSource& source_;
  const BreakFlag* break_;
  std::vector<char> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool atEof_ = false;
  bool interrupted_ = false;
  bool skipLf_ = false;  // the line just read ended with CR: an LF right after it goes too
  std::string spill_;    // a line that runs over the end of a block
  std::optional<FileError> error_;
};

}  // namespace tovrime
