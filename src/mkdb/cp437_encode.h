// UTF-8 names of pci.ids turned into code page 437 bytes for pci.dbn.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrime::mkdb {

struct Encoded {
  std::string bytes;
  std::size_t replaced = 0;  // characters code page 437 lacks, and bytes that are not UTF-8
};

// Each character becomes its CP437 byte, or "?". Control characters become "?" too: in
// pci.dbn a CR, LF or Ctrl-Z would end the line or the data.
Encoded encodeCp437(std::string_view utf8);

}  // namespace tovrime::mkdb
