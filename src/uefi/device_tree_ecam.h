// ECAM windows from a flattened device tree: the nodes compatible with "pci-host-ecam-generic"
// (QEMU's virt machine, many ARM boards), their `reg` and `bus-range`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "uefi/ecam.h"

namespace tovrime::uefi {

// Fills `windows` from the blob at `blob` (its header gives its size) and gives how many it
// found: none for a blob that is not a device tree or does not hold together. The segment is the
// node's "linux,pci-domain", else its place among such nodes.
std::size_t ecamWindowsInDeviceTree(const std::uint8_t* blob, std::span<EcamWindow> windows);

}  // namespace tovrime::uefi
