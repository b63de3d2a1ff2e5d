/*
 * Formats a PCI address as hexadecimal text, such as 0000:00:03.0.
 */
#include "linux/pci_address_text.h"

#include <array>
#include <cstdio>

namespace tovrime {

std::string pciAddressText(const PciAddress& address) {
  // An eight-digit domain and a two-digit function make 17 characters, so the buffer has room.
  std::array<char, 24> text{};
  const int n =
      std::snprintf(text.data(), text.size(), "%04x:%02x:%02x.%x", address.domain,
                    static_cast<unsigned>(address.bus), static_cast<unsigned>(address.device),
                    static_cast<unsigned>(address.function));
  return std::string(text.data(), static_cast<std::size_t>(n));
}

}  // namespace tovrime
