/*
 * Presents a two-level tree, bus directories holding function files, as one address-ordered list.
 * The name parsers decide what belongs to the tree, and open() gathers the accepted files into a
 * FunctionList. Later queries turn an index or an address into a path through that list and read
 * the file through the shared ConfigFile.
 */
#include "probe/proc_bus.h"

#include <array>

#include "platform/directory.h"
#include "probe/hex_field.h"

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
  // A name without a colon keeps domain 0. "0001:02" gives domain 1 and leaves "02" for the bus.
  std::optional<std::uint32_t> domain = 0;
  if (const auto colon = name.find(':'); colon != std::string_view::npos) {
    domain = parseHex(name.substr(0, colon), 8);
    name.remove_prefix(colon + 1);
  }
  // parseHex would also take a single digit, so the exact length is tested here.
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
  // The length test above leaves exactly one character after the dot. "1f.7" is device 31,
  // function 7, the highest accepted; "20.0" is refused.
  const auto device = parseHex(name.substr(0, 2), 2);
  const auto function = parseHex(name.substr(3), 1);
  if (!device || !function || *device > 31 || *function > 7) {
    return std::nullopt;
  }
  // Domain and bus come from the directory the file was found in.
  PciAddress address = on;
  address.device = static_cast<std::uint8_t>(*device);
  address.function = static_cast<std::uint8_t>(*function);
  return address;
}

std::optional<ProcBus> ProcBus::open(const std::string& root) {
  const auto buses = listDirectory(root);
  if (!buses) {
    return std::nullopt;
  }
  std::vector<FunctionList::Entry> entries;
  for (const std::string& busName : *buses) {
    const auto bus = parseProcBusName(busName);
    // The name is parsed first, so an entry that is not a bus is passed over without being listed.
    const auto files = bus ? listDirectory(joinPath(root, busName)) : std::nullopt;
    if (!files) {
      continue;
    }
    for (const std::string& fileName : *files) {
      if (const auto address = parseProcFunctionName(*bus, fileName)) {
        // The stored name is relative to the root and includes the bus directory, as "00/03.0",
        // because FunctionList::path puts just the root in front.
        entries.emplace_back(*address, joinPath(busName, fileName));
      }
    }
  }
  return ProcBus(FunctionList(root, std::move(entries)));
}

std::optional<std::uint32_t> ProcBus::classCode(std::size_t index) {
  std::array<unsigned char, 3> bytes{};
  if (!config_.read(functions_.path(index), kClassCodeOffset, bytes)) {
    return std::nullopt;
  }
  // The base class is the last byte in the file and the highest in the result: bytes 00h, 00h, 02h
  // give 020000h.
  return static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 |
         bytes[0];
}

std::optional<std::uint16_t> ProcBus::readConfigWord(const PciAddress& address,
                                                     std::uint16_t offset) {
  const auto index = functions_.find(address);
  if (!index) {
    return std::nullopt;
  }
  return config_.readWord(functions_.path(*index), offset);
}

}  // namespace tovrime
