/*
 * Builds a list of PCI functions from a two-level directory tree, bus directories under a root and
 * function files inside them, and reads class codes and configuration words from those files. open
 * lists the root and passes its names to the constructor, which fills functions_ and notes in
 * unlistedBuses_ the buses whose listing failed. A failed bus still has an entry in functions_,
 * but its path is a directory, so classCode and readConfigWord check unlistedBusError before they
 * go to config_.
 */
#include "linux/proc_bus.h"

#include <array>
#include <cerrno>

#include "linux/directory.h"
#include "linux/hex_field.h"

namespace tovrime {
namespace {

// Bytes 09h-0Bh of the header: programming interface, sub-class, base class.
constexpr std::uint16_t kClassCodeOffset = 9;

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder).append("/").append(name);
  return path;
}

}  // namespace

std::optional<PciAddress> parseProcBusName(std::string_view name) {
  // Zero stands when the name has no colon; a domain that fails to parse empties it instead.
  // "0001:02" gives domain 1, bus 2, and "02" gives domain 0, bus 2.
  std::optional<std::uint32_t> domain = 0;
  if (const auto colon = name.find(':'); colon != std::string_view::npos) {
    domain = parseHex(name.substr(0, colon), 8);
    name.remove_prefix(colon + 1);
  }
  // The length is checked here because the digit count given to parseHex is an upper limit: "2"
  // alone must not pass as a bus.
  const auto bus = name.size() == 2 ? parseHex(name, 2) : std::nullopt;
  if (!domain || !bus) {
    return std::nullopt;
  }
  return PciAddress{.domain = *domain, .bus = static_cast<std::uint8_t>(*bus)};
}

std::optional<PciAddress> parseProcFunctionName(const PciAddress& on, std::string_view name) {
  if (name.size() != 4 || name[2] != '.') {
    return std::nullopt;
  }
  const auto device = parseHex(name.substr(0, 2), 2);
  const auto function = parseHex(name.substr(3), 1);
  // Two hex digits reach FFh and one reaches Fh, so the ranges need their own test: "1f.7" passes,
  // "20.0" and "00.8" do not.
  if (!device || !function || *device > 31 || *function > 7) {
    return std::nullopt;
  }
  PciAddress address = on;
  address.device = static_cast<std::uint8_t>(*device);
  address.function = static_cast<std::uint8_t>(*function);
  return address;
}

ProcBus::ProcBus(const std::string& root, const std::vector<std::string>& names, Diagnostics& log)
    : log_(&log) {
  std::vector<FunctionList::Entry> entries;
  for (const std::string& busName : names) {
    const auto bus = parseProcBusName(busName);
    if (!bus) {
      continue;
    }
    const DirectoryListing files = listDirectory(joinPath(root, busName));
    if (files.error == ENOENT || files.error == ENOTDIR) {
      continue;  // gone since the root was listed, or a file that is no bus directory
    }
    if (files.error != 0) {
      // Its functions exist but cannot be known: a search must stop where they would be.
      entries.emplace_back(*bus, busName);
      // The same address as the entry above, device and function 0, so that unlistedBusError can
      // match it later.
      unlistedBuses_.emplace_back(*bus, files.error);
      continue;
    }
    for (const std::string& fileName : files.names) {
      if (const auto address = parseProcFunctionName(*bus, fileName)) {
        entries.emplace_back(*address, joinPath(busName, fileName));
      }
    }
  }
  functions_ = FunctionList(root, entries);
}

std::optional<ProcBus> ProcBus::open(const std::string& root, Diagnostics& log) {
  const DirectoryListing buses = listDirectory(root);
  if (buses.error != 0) {
    return std::nullopt;
  }
  return ProcBus(root, buses.names, log);
}

int ProcBus::unlistedBusError(const PciAddress& address) const {
  for (const auto& [bus, error] : unlistedBuses_) {
    if (bus == address) {
      return error;
    }
  }
  return 0;
}

ClassCodeRead ProcBus::classCode(std::size_t index) {
  if (index >= functions_.addresses().size()) {
    return ClassCodeRead::gone();
  }
  const PciAddress& address = functions_.addresses()[index];
  const std::string path = functions_.path(index);
  if (const int error = unlistedBusError(address); error != 0) {
    std::string busText = pciAddressText(address);
    busText.resize(busText.rfind(':'));  // "0000:01"
    log_->report("cannot list the functions of bus " + busText + " (" + path +
                 "): " + errorText(error));
    return ClassCodeRead::unknown();
  }
  std::array<unsigned char, 3> bytes{};
  const int failure = config_.read(path, kClassCodeOffset, bytes);
  if (failure == ENOENT) {
    return ClassCodeRead::gone();  // removed since the listing, as by hot-plug
  }
  if (failure != 0) {
    log_->report("cannot read the class code of " + pciAddressText(address) + " (" + path +
                 "): " + ConfigFile::failureText(failure));
    return ClassCodeRead::unknown();
  }
  // The base class comes last in the file but highest in the code: bytes 00h, 00h, 02h make
  // 020000h.
  return ClassCodeRead::known(static_cast<std::uint32_t>(bytes[2]) << 16 |
                              static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[0]);
}

std::optional<std::uint16_t> ProcBus::readConfigWord(const PciAddress& address,
                                                     std::uint16_t offset) {
  const auto index = functions_.find(address);
  // find succeeds for the entry of an unlisted bus too; the second test keeps its directory path
  // from being read as a configuration file.
  if (!index || unlistedBusError(address) != 0) {
    return std::nullopt;
  }
  return config_.readWordOrReport(functions_.path(*index), address, offset, *log_);
}

}  // namespace tovrime
