/*
 * Sorts each line of pci.ids into a vendor, a device, a line to skip or a malformed one. A device
 * line names no vendor, so the parser remembers the last one, and whether the class section is
 * open: one parser must get a file's lines in order. Results own their text and may outlive the
 * line.
 */
#include "mkdb/pci_ids.h"

#include <charconv>

namespace tovrime::mkdb {
namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Four hex digits, the blanks after them, and a name that is not empty.
struct IdAndName {
  std::uint16_t id = 0;
  std::string_view name;
};

std::variant<IdAndName, Malformed> splitIdAndName(std::string_view text) {
  if (text.size() < 4 || !isHexDigit(text[0]) || !isHexDigit(text[1]) || !isHexDigit(text[2]) ||
      !isHexDigit(text[3])) {
    return Malformed{"expected four hexadecimal digits"};
  }
  IdAndName result;
  // The digits were checked above, so this cannot fail, and four of them reach at most FFFFh,
  // which fits the 16 bits.
  std::from_chars(text.data(), text.data() + 4, result.id, 16);
  std::string_view rest = text.substr(4);
  const auto nameStart = rest.find_first_not_of(" \t");
  // A fifth character that is not a blank, as in "10DEx Name", is refused here.
  if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t') || nameStart == std::string_view::npos) {
    return Malformed{"expected a name after the ID"};
  }
  rest.remove_prefix(nameStart);
  rest = rest.substr(0, rest.find_last_not_of(" \t") + 1);
  result.name = rest;
  return result;
}

}  // namespace

IdsLine PciIdsParser::parse(std::string_view line) {
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') {
    return Skipped{};
  }
  // No vendor line is lost to this test: its second character would be a hex digit, not a blank.
  if (line.starts_with("C ")) {
    inClasses_ = true;
    haveVendor_ = false;
    return Skipped{};
  }
  // Must come before the test for one tab, which these lines would pass too.
  if (line.starts_with("\t\t")) {
    return Skipped{};  // subsystem, or programming interface in the class section
  }
  if (line.front() == '\t') {
    if (inClasses_) {
      return Skipped{};
    }
    if (!haveVendor_) {
      return Malformed{"device line outside a vendor"};
    }
    auto parsed = splitIdAndName(line.substr(1));
    if (auto* bad = std::get_if<Malformed>(&parsed)) {
      return *bad;
    }
    const auto& [id, name] = std::get<IdAndName>(parsed);
    return DeviceEntry{vendorId_, id, std::string(name)};
  }
  auto parsed = splitIdAndName(line);
  if (auto* bad = std::get_if<Malformed>(&parsed)) {
    haveVendor_ = false;  // its devices cannot be placed either
    return *bad;
  }
  const auto& [id, name] = std::get<IdAndName>(parsed);
  inClasses_ = false;
  haveVendor_ = true;
  vendorId_ = id;
  return VendorEntry{id, std::string(name)};
}

}  // namespace tovrime::mkdb
