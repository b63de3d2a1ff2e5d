// A PCI function's address as Linux writes it, for diagnostic lines.
#pragma once

#include <string>

#include "core/pci_bus.h"

namespace tovrime {

// "0000:00:03.0", as Linux names a function.
std::string pciAddressText(const PciAddress& address);

}  // namespace tovrime
