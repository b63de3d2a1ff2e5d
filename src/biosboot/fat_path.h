// A file found by its path on a FAT volume: 8.3 names, one directory after the other.
#pragma once

#include <cstdint>
#include <string_view>

#include "biosboot/fat_volume.h"

namespace tovrime::biosboot {

struct FatFile {
  std::uint32_t firstCluster = 0;  // 0 for a file of 0 bytes
  std::uint32_t size = 0;
};

// Looks up `path` ("EFI/BOOT/PCI.DBN", "\PCI.DBN"; '/' or '\' between names) from the root.
// Names match the stored 8.3 names without regard to ASCII case; long-name entries, deleted
// entries and the volume label are passed over. 0, kNoSuchFile when a name on the path is not
// there (or is not a directory where one is needed, or is one where the file is), kMediumDamaged,
// or a failed read's code.
[[nodiscard]] std::uint16_t findFile(const FatVolume& volume, std::string_view path,
                                     FatFile& found);

}  // namespace tovrime::biosboot
