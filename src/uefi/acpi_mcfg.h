// ECAM windows from ACPI: the MCFG table, found through the RSDP that the ACPI 2.0
// configuration table points at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "uefi/ecam.h"

namespace tovrime::uefi {

// Fills `windows` from the MCFG table of the RSDP at `rsdp` (through its XSDT, or its RSDT before
// ACPI 2.0) and gives how many it found; none when no table holds together. Tables live at
// physical addresses, which a UEFI application sees as its own.
std::size_t ecamWindowsInAcpi(const std::uint8_t* rsdp, std::span<EcamWindow> windows);

}  // namespace tovrime::uefi
