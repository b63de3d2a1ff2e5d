// The table int 15h AH=87h copies by: six 8-byte descriptors, of which the BIOS reads the
// source's and the destination's, 24-bit bases on a 286-era BIOS and 32-bit ones on a 386.
#pragma once

#include <array>
#include <cstdint>

namespace tovrime::biosboot {

// Words one call moves at most (CX), 64 KiB.
inline constexpr std::uint32_t kBlockMoveMaxWords = 0x8000;

using BlockMoveTable = std::array<std::uint8_t, 48>;

// The table for a copy from physical `source` to physical `destination`: descriptors 2 and 3,
// each a 64 KiB data segment (limit FFFFh, access 93h) at its base; the rest zero, for the BIOS
// to fill.
[[nodiscard]] BlockMoveTable blockMoveTable(std::uint32_t source, std::uint32_t destination);

}  // namespace tovrime::biosboot
