#include "probe/sysfs_bus.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>

#include "platform/fd.h"

namespace tovrime {
namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Exactly the hexadecimal digits of `text`, between 1 and maxDigits of them.
std::optional<std::uint32_t> parseHex(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits ||
      !std::all_of(text.begin(), text.end(), isHexDigit)) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

// Splits off the text before `separator`; nothing when it is absent.
std::optional<std::string_view> takeUntil(std::string_view& text, char separator) {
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
  if (!domain || !bus || !device || !function || *device > 31 || *function > 7) {
    return std::nullopt;
  }
  return PciAddress{.domain = *domain,
                    .bus = static_cast<std::uint8_t>(*bus),
                    .device = static_cast<std::uint8_t>(*device),
                    .function = static_cast<std::uint8_t>(*function)};
}

std::optional<std::uint32_t> parseClassCode(std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  if (!text.starts_with("0x")) {
    return std::nullopt;
  }
  return parseHex(text.substr(2), 6);
}

std::optional<SysfsBus> SysfsBus::open(std::string root) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(root.c_str()), ::closedir);
  if (!dir) {
    return std::nullopt;
  }
  std::vector<std::pair<PciFunction, std::string>> entries;
  for (;;) {
    errno = 0;
    const dirent* de = ::readdir(dir.get());
    if (de == nullptr) {
      if (errno != 0) {
        return std::nullopt;
      }
      break;
    }
    const std::string_view name = de->d_name;
    const auto address = parsePciAddress(name);
    if (!address) {
      continue;
    }
    const auto classText = readSmallFile(root + "/" + std::string(name) + "/class");
    const auto classCode = classText ? parseClassCode(*classText) : std::nullopt;
    if (!classCode) {
      continue;
    }
    entries.emplace_back(PciFunction{*address, *classCode}, std::string(name));
  }
  // readdir gives the kernel's order; the BIOS enumerates by address. Addresses are unique,
  // so the names never decide the order.
  std::sort(entries.begin(), entries.end());
  std::vector<PciFunction> functions;
  std::vector<std::string> names;
  for (auto& [function, name] : entries) {
    functions.push_back(function);
    names.push_back(std::move(name));
  }
  return SysfsBus(std::move(root), std::move(functions), std::move(names));
}

std::optional<std::uint16_t> SysfsBus::readConfigWord(const PciAddress& address,
                                                      std::uint16_t offset) {
  const auto it = std::find_if(functions_.begin(), functions_.end(),
                               [&](const PciFunction& f) { return f.address == address; });
  if (it == functions_.end()) {
    return std::nullopt;
  }
  const std::string& name = names_[static_cast<std::size_t>(it - functions_.begin())];
  const Fd fd(::open((root_ + "/" + name + "/config").c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    return std::nullopt;
  }
  std::array<unsigned char, 2> bytes{};
  ssize_t n = 0;
  do {
    n = ::pread(fd.get(), bytes.data(), bytes.size(), offset);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(bytes.size())) {
    return std::nullopt;
  }
  // Configuration space is little-endian.
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace tovrime
