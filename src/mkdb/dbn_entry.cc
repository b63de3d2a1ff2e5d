/*
 * Builds one database line from a key and a name already in code page 437; vendor and device lines
 * differ only in the key.
 */
#include "mkdb/dbn_entry.h"

#include "core/keys.h"

namespace tovrime::mkdb {
namespace {

EntryText entry(std::string_view key, std::string_view name) {
  EntryText text;
  // The 4 covers the blank, at most one guard character and the CR LF.
  text.line.reserve(key.size() + name.size() + 4);
  text.line.append(key);
  text.line += ' ';
  text.line.append(name);
  // "Rev 10" is written as "Rev 101".
  if (name.empty() || name.back() == '0') {
    text.line += '1';
  } else if (name.back() == '1') {
    text.line += kNoBreakSpace;
  }
  text.line += "\r\n";
  return text;
}

}  // namespace

EntryText vendorEntry(std::uint16_t vendorId, std::string_view cp437Name) {
  return entry(buildVendorKey(vendorId).text(), cp437Name);
}

EntryText deviceEntry(std::uint16_t vendorId, std::uint16_t deviceId, std::string_view cp437Name) {
  return entry(buildDeviceKey(buildVendorKey(vendorId), deviceId).text(), cp437Name);
}

}  // namespace tovrime::mkdb
