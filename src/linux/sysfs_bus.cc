#include "linux/sysfs_bus.h"

#include <fcntl.h>

#include <array>
#include <cerrno>

#include "linux/directory.h"
#include "linux/fd.h"
#include "linux/hex_field.h"

namespace tovrime {
namespace {

// The text of a small file, or the errno of the open or read that failed.
struct SmallFile {
  std::string text;
  int error = 0;
};

SmallFile readSmallFile(const std::string& path) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    return {{}, errno};
  }
  std::array<char, 64> buffer{};
  const ssize_t n = readRetrying(fd.get(), buffer.data(), buffer.size());
  if (n < 0) {
    return {{}, errno};
  }
  return {std::string(buffer.data(), static_cast<std::size_t>(n)), 0};
}

}  // namespace

std::optional<PciAddress> parsePciAddress(std::string_view name) {
  // domain:bus:device.function: the domain's 1 to 8 digits, then ":BB:DD.F", which fixes the
  // last eight bytes. One pass over each name: a large bus lists a thousand of them.
  constexpr std::size_t kTail = 8;
  if (name.size() <= kTail) {
    return std::nullopt;
  }
  const std::string_view tail = name.substr(name.size() - kTail);
  if (tail[0] != ':' || tail[3] != ':' || tail[6] != '.') {
    return std::nullopt;
  }
  const int bus[2] = {hexDigitValue(tail[1]), hexDigitValue(tail[2])};
  const int device[2] = {hexDigitValue(tail[4]), hexDigitValue(tail[5])};
  const int function = hexDigitValue(tail[7]);
  const auto domain = parseHex(name.substr(0, name.size() - kTail), 8);
  if (!domain || bus[0] < 0 || bus[1] < 0 || device[0] < 0 || device[1] < 0 || function < 0) {
    return std::nullopt;
  }
  const int deviceNumber = device[0] * 16 + device[1];
  if (deviceNumber > 31 || function > 7) {
    return std::nullopt;
  }
  return PciAddress{.domain = *domain,
                    .bus = static_cast<std::uint8_t>(bus[0] * 16 + bus[1]),
                    .device = static_cast<std::uint8_t>(deviceNumber),
                    .function = static_cast<std::uint8_t>(function)};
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

SysfsBus::SysfsBus(const std::string& root, const std::vector<std::string>& names, Diagnostics& log)
    : functions_(root), log_(&log) {
  for (const std::string& name : names) {
    if (const auto address = parsePciAddress(name)) {
      functions_.add(*address, name);
    }
  }
  functions_.sort();
}

SysfsBus::SysfsBus(FunctionList functions, Diagnostics& log)
    : functions_(std::move(functions)), log_(&log) {}

std::optional<SysfsBus> SysfsBus::open(const std::string& root, Diagnostics& log, int& error) {
  // Each name is parsed as the listing gives it, and only the functions are kept.
  FunctionList functions(root);
  // Room for a large machine's bus, names of 12 bytes; a small one touches only the first page.
  constexpr std::size_t kRoomFor = 4096;
  functions.reserve(kRoomFor, kRoomFor * 12);
  error = forEachDirectoryEntry(root, [&](std::string_view name) {
    if (const auto address = parsePciAddress(name)) {
      functions.add(*address, name);
    }
  });
  if (error != 0) {
    return std::nullopt;
  }
  functions.sort();
  return SysfsBus(std::move(functions), log);
}

std::optional<SysfsBus> SysfsBus::open(const std::string& root, Diagnostics& log) {
  int error = 0;
  return open(root, log, error);
}

ClassCodeRead SysfsBus::classCode(std::size_t index) {
  if (index >= functions_.addresses().size()) {
    return ClassCodeRead::gone();
  }
  const std::string path = functions_.path(index) + "/class";
  const SmallFile file = readSmallFile(path);
  if (file.error == ENOENT) {
    return ClassCodeRead::gone();  // removed since the listing, as by hot-plug
  }
  const auto code = file.error == 0 ? parseClassCode(file.text) : std::nullopt;
  if (code) {
    return ClassCodeRead::known(*code);
  }
  log_->report("cannot read the class code of " + pciAddressText(functions_.addresses()[index]) +
               " (" + path +
               "): " + (file.error != 0 ? errorText(file.error) : std::string("not a class code")));
  return ClassCodeRead::unknown();
}

std::optional<std::uint16_t> SysfsBus::readConfigWord(const PciAddress& address,
                                                      std::uint16_t offset) {
  const auto index = functions_.find(address);
  if (!index) {
    return std::nullopt;
  }
  return config_.readWordOrReport(functions_.path(*index) + "/config", address, offset, *log_);
}

}  // namespace tovrime
