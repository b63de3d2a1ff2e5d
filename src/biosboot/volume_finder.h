// Where on the medium its FAT volume lies: a floppy's boot sector at LBA 0, a stick's MBR
// partition, or a CD's El Torito EFI image.
#pragma once

#include <cstdint>

#include "biosboot/fat_volume.h"
#include "biosboot/sector_cache.h"

namespace tovrime::biosboot {

// Mounts the medium's FAT volume. A medium of 2048-byte sectors is a CD: the image of its El
// Torito catalog's EFI entry (platform EFh). Any other holds a FAT boot sector at LBA 0, or an
// MBR whose first partition of type EFh (an EFI system partition), else whose first FAT
// partition (01h, 04h, 06h, 0Bh, 0Ch, 0Eh), is the volume. 0, kMediumDamaged when there is no
// such volume or its BPB does not add up, or a failed read's code.
[[nodiscard]] std::uint16_t mountMedium(SectorCache& cache, FatVolume& volume);

}  // namespace tovrime::biosboot
