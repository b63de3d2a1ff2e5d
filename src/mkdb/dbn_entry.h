// pci.dbn's entry lines, written so that the scan's normalisation gives the name back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovrime::mkdb {

struct EntryText {
  std::string line;  // with its CR LF
};

// Code page 437's no-break space: not a blank to the reading, which strips only 20h.
inline constexpr char kNoBreakSpace = '\xFF';

// The scan strips trailing blanks, then "0"s, then "1"s. A name ending in "0" gets one "1"
// that the last step takes away again; an empty name gets one too, so that a key ending in
// "0" or "1" is not eaten. A name ending in "1" gets a no-break space after it, which stops
// all three steps, and shows as nothing at the end of the row.
EntryText vendorEntry(std::uint16_t vendorId, std::string_view cp437Name);
EntryText deviceEntry(std::uint16_t vendorId, std::uint16_t deviceId, std::string_view cp437Name);

}  // namespace tovrime::mkdb
