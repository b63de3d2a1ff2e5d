// The DOS extended error codes the medium's reader reports in, beside the sector source's own.
#pragma once

#include <cstdint>

namespace tovrime::biosboot {

// A file system that cannot be trusted: no FAT where the medium says one is, a BPB that does
// not add up, a cluster chain that loops, leaves the disk or ends before the file does, a
// directory larger than a FAT directory may be. DOS says "unknown media type" (critical error
// 7, extended error 26) for a disk whose file system it cannot make sense of; the report shows
// it as error 72, the disk-media error, which sends the user to the medium. General failure
// (31, error 57) stays what int 13h's unexplained failures give, and a missing file stays 53.
inline constexpr std::uint16_t kMediumDamaged = 26;
// The name is not on the medium, nor any directory on its path: 2, error 53, as DOS's open
// gives for a missing pci.dbn.
inline constexpr std::uint16_t kNoSuchFile = 2;
// The caller's sector buffer cannot hold one of the medium's sectors.
inline constexpr std::uint16_t kNoMemory = 8;

}  // namespace tovrime::biosboot
