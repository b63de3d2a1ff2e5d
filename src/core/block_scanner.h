// The database scan, one block at a time: only lines that may be entries of the adapter's
// keys are looked at closely; line ends are found a word at a time.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/database.h"
#include "core/entry_filter.h"
#include "core/keys.h"
#include "core/text_store.h"

namespace tovrime {

class BlockScanner {
 public:
  // `buffers` must hold a block of more than kEntryFilterOverread bytes and three stores.
  BlockScanner(const VendorKey& vendor, const DeviceKey& device, const ScanBuffers& buffers,
               CandidateFinder find);
  BlockScanner(const BlockScanner&) = delete;
  BlockScanner& operator=(const BlockScanner&) = delete;
  ~BlockScanner() = default;

  // Where the next block is read to.
  [[nodiscard]] std::span<char> readArea() const { return readArea_; }

  // Takes the first `size` bytes of readArea() as the data following all before. False once
  // the data has ended at a Ctrl-Z, or a line is longer than 32750 bytes.
  bool scanBlock(std::size_t size);
  // The end of the file: ends the last line.
  void finish();

  [[nodiscard]] bool lineTooLong() const { return lineTooLong_; }
  // Inside a line, or just after its CR with an LF perhaps to come: a read now is part of
  // reading a line, not of the test for the end of the data.
  [[nodiscard]] bool insideLine() const { return carry_.size() != 0 || skipLf_; }

  [[nodiscard]] const TextStore& vendorName() const { return vendorName_; }
  [[nodiscard]] const TextStore& deviceName() const { return deviceName_; }

 private:
  void matchLine(std::string_view line);
  void matchCarry();
  void carryOn(std::string_view piece);
  bool scanLines(std::string_view data, std::size_t start);
  bool fail();

  VendorKey vendor_;
  DeviceKey device_;
  CandidateKeys candidateKeys_;
  CandidateFinder find_;
  std::span<char> readArea_;
  TextStore& carry_;  // the start of a line that runs on into the next block
  // The carry's first bytes, enough to tell whether it may be an entry of either key.
  std::array<char, 10> carryHead_{};
  bool skipLf_ = false;  // the last block ended in CR: an LF first in the next one belongs to it
  bool lineTooLong_ = false;
  TextStore& vendorName_;
  TextStore& deviceName_;
};

}  // namespace tovrime
