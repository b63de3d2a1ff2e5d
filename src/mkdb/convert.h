// pci.ids in, pci.dbn out.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/break_flag.h"
#include "linux/byte_sink.h"
#include "linux/byte_source.h"

namespace tovrime::mkdb {

struct ConvertStats {
  std::size_t vendors = 0;
  std::size_t devices = 0;
  std::size_t replaced = 0;  // characters written as "?"
  std::size_t malformed = 0;
};

struct ConvertResult {
  ConvertStats stats;
  int readError = 0;     // errno when the input could not be read to its end
  bool stopped = false;  // a stop request ended the reading early
};

// Lines longer than this are reported as malformed; the input is read in blocks, so memory
// stays bounded whatever the input holds.
inline constexpr std::size_t kMaxIdsLine = 4096;

// Each malformed line is handed to `warn` with its line number, then skipped. A read that a
// signal interrupts is repeated, unless `stop` has a request pending: then the conversion
// ends where it is.
ConvertResult convertPciIds(ByteSource& input, ByteSink& output,
                            const std::function<void(std::size_t, std::string_view)>& warn,
                            const BreakFlag* stop = nullptr);

std::string summary(const ConvertStats& stats);

}  // namespace tovrime::mkdb
