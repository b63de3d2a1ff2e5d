// The name database as the platform opens and reads it, and the memory the scan works in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/text_store.h"

namespace tovrime {

// What an open or a read of pci.dbn gave.
struct DatabaseResult {
  std::size_t size = 0;           // bytes read; 0 at the end of the file
  bool failed = false;            // the system refused; systemError says why
  bool interrupted = false;       // a signal or a key ended a wait: ask again unless a break waits
  std::uint16_t systemError = 0;  // DOS's extended error code of the failure (error_numbers.h)
};

// Which operation ended the run with a numbered error report.
enum class DatabaseFailure : std::uint8_t { kOpen, kRead, kLineTooLong, kOutOfMemory };

// pci.dbn, opened read-only, read front to back, closed.
class Database {
 public:
  virtual DatabaseResult open() = 0;
  virtual DatabaseResult read(std::span<char> into) = 0;
  // A failing close changes nothing the reader needs: its error is dropped.
  virtual void close() = 0;
  // The run ends with the numbered error report of `failure`: the platform may say why in its
  // own words (the path, the system's reason) where the user can see it.
  virtual void explain(DatabaseFailure failure) = 0;

 protected:
  ~Database() = default;
};

// The scan's working memory: the block the file is read into, with kEntryFilterOverread bytes
// behind the part read for the filter's loads, the start of a line that runs on into the next
// block, and the two names.
struct ScanBuffers {
  std::span<char> block;
  TextStore* carry = nullptr;
  TextStore* vendorName = nullptr;
  TextStore* deviceName = nullptr;
};

class ScanMemory {
 public:
  // Nothing when the memory cannot be had.
  virtual std::optional<ScanBuffers> obtain() = 0;

 protected:
  ~ScanMemory() = default;
};

}  // namespace tovrime
