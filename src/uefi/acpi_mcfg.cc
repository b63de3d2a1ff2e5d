#include "uefi/acpi_mcfg.h"

#include <limits>
#include <string_view>

namespace tovrime::uefi {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t kHeaderSize = 36;     // every system description table's header
constexpr std::size_t kMcfgEntriesAt = 44;  // after the header and 8 reserved bytes
constexpr std::size_t kMcfgEntrySize = 16;
constexpr std::uint32_t kMaxTableSize = 1U << 20;  // no XSDT or MCFG comes near it

std::uint64_t little(const std::uint8_t* at, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes; i-- > 0;) {
    value = (value << 8) | at[i];
  }
  return value;
}

bool signedAs(const std::uint8_t* at, std::string_view signature) {
  return std::string_view(reinterpret_cast<const char*>(at), signature.size()) == signature;
}

// The table at a physical address, when the image can address it and it has a whole header.
const std::uint8_t* tableAt(std::uint64_t address) {
  if (address == 0 || address > std::numeric_limits<std::uintptr_t>::max() - kMaxTableSize) {
    return nullptr;
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): ACPI's tables are found by physical address
  const auto* table = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
  const std::uint64_t length = little(table + 4, 4);
  if (length < kHeaderSize || length > kMaxTableSize) {
    return nullptr;
  }
  return table;
}

std::size_t windowsOf(const std::uint8_t* mcfg, std::span<EcamWindow> windows) {
  const std::uint64_t length = little(mcfg + 4, 4);
  std::size_t found = 0;
  for (std::size_t at = kMcfgEntriesAt; at + kMcfgEntrySize <= length; at += kMcfgEntrySize) {
    const std::uint8_t* entry = mcfg + at;
    const std::uint8_t first = entry[10];
    const std::uint8_t last = entry[11];
    if (first > last) {
      continue;
    }
    // The entry's base address is that of bus 0, whatever bus its range starts at.
    const EcamWindow window{.base = little(entry, 8) + (std::uint64_t{first} << 20),
                            .segment = static_cast<std::uint32_t>(little(entry + 8, 2)),
                            .firstBus = first,
                            .lastBus = last};
    if (addressable(window) && found < windows.size()) {
      windows[found++] = window;
    }
  }
  return found;
}

}  // namespace

std::size_t ecamWindowsInAcpi(const std::uint8_t* rsdp, std::span<EcamWindow> windows) {
  if (rsdp == nullptr || !signedAs(rsdp, "RSD PTR "sv)) {
    return 0;
  }
  const bool extended = rsdp[15] >= 2 && little(rsdp + 24, 8) != 0;
  const std::uint8_t* root = tableAt(extended ? little(rsdp + 24, 8) : little(rsdp + 16, 4));
  if (root == nullptr || !signedAs(root, extended ? "XSDT"sv : "RSDT"sv)) {
    return 0;
  }
  const std::size_t width = extended ? 8 : 4;  // each entry: a table's address
  const std::uint64_t length = little(root + 4, 4);
  for (std::size_t at = kHeaderSize; at + width <= length; at += width) {
    const std::uint8_t* table = tableAt(little(root + at, width));
    if (table != nullptr && signedAs(table, "MCFG"sv)) {
      return windowsOf(table, windows);
    }
  }
  return 0;
}

}  // namespace tovrime::uefi
