/*
 * Presents a flat directory, with one entry per function, as an address-ordered list of PCI
 * functions. open() keeps the entries whose names parse as full addresses. Class codes come from a
 * small text file in the function's directory, while configuration words come from its binary file
 * through the shared ConfigFile. The class text is read afresh on each request.
 */
#include "probe/sysfs_bus.h"

#include <fcntl.h>

#include <array>

#include "platform/directory.h"
#include "platform/fd.h"
#include "probe/hex_field.h"

namespace tovrime {
namespace {

// Splits off the text before `separator`; nothing when it is absent.
std::optional<std::string_view> takeUntil(std::string_view& text, char separator) {
  // On success `text` is moved past the separator; when the separator is absent it stays as it
  // was.
  const auto at = text.find(separator);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view head = text.substr(0, at);
  text.remove_prefix(at + 1);
  return head;
}

std::optional<std::string> readSmallFile(const std::string& path) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    return std::nullopt;
  }
  // One read of at most 64 bytes is made, so longer content would be cut off. An empty file gives
  // an empty string, not a failure.
  std::array<char, 64> buffer{};
  const ssize_t n = readRetrying(fd.get(), buffer.data(), buffer.size());
  if (n < 0) {
    return std::nullopt;
  }
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::optional<PciAddress> parsePciAddress(std::string_view name) {
  // domain:bus:device.function, with 2, 2 and 1 digits after the domain's 1 to 8.
  const auto domainText = takeUntil(name, ':');
  // The order of these calls matters, as each takes its field off the front of `name`; what is
  // left at the end is the function digit.
  const auto busText = takeUntil(name, ':');
  const auto deviceText = takeUntil(name, '.');
  if (!domainText || !busText || !deviceText || busText->size() != 2 || deviceText->size() != 2 ||
      name.size() != 1) {
    return std::nullopt;
  }
  const auto domain = parseHex(*domainText, 8);
  const auto bus = parseHex(*busText, 2);
  const auto device = parseHex(*deviceText, 2);
  const auto function = parseHex(name, 1);
  // Two hexadecimal digits reach 255 and one reaches 15, so the ranges need their own test:
  // "0000:00:1f.7" passes and "0000:00:20.0" does not.
  if (!domain || !bus || !device || !function || *device > 31 || *function > 7) {
    return std::nullopt;
  }
  return PciAddress{.domain = *domain,
                    .bus = static_cast<std::uint8_t>(*bus),
                    .device = static_cast<std::uint8_t>(*device),
                    .function = static_cast<std::uint8_t>(*function)};
}

std::optional<std::uint32_t> parseClassCode(std::string_view text) {
  // The newline has to go first, since parseHex refuses any byte that is not a digit. "0x020000"
  // and a newline give 020000h.
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  if (!text.starts_with("0x")) {
    return std::nullopt;
  }
  return parseHex(text.substr(2), 6);
}

std::optional<SysfsBus> SysfsBus::open(const std::string& root) {
  auto listing = listDirectory(root);
  if (!listing) {
    return std::nullopt;
  }
  std::vector<FunctionList::Entry> entries;
  entries.reserve(listing->size());
  for (std::string& name : *listing) {
    if (const auto address = parsePciAddress(name)) {
      // The parsed address holds numbers and no view into `name`, so the string can be moved away.
      entries.emplace_back(*address, std::move(name));
    }
  }
  return SysfsBus(FunctionList(root, std::move(entries)));
}

std::optional<std::uint32_t> SysfsBus::classCode(std::size_t index) {
  // A file that cannot be read and text that does not parse both give nothing.
  const auto text = readSmallFile(functions_.path(index) + "/class");
  return text ? parseClassCode(*text) : std::nullopt;
}

std::optional<std::uint16_t> SysfsBus::readConfigWord(const PciAddress& address,
                                                      std::uint16_t offset) {
  // An address that was not in the listing is answered without touching the file system.
  const auto index = functions_.find(address);
  if (!index) {
    return std::nullopt;
  }
  return config_.readWord(functions_.path(*index) + "/config", offset);
}

}  // namespace tovrime
