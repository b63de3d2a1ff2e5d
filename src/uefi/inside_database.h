// The pci.dbn built into the image (database_bytes.S): empty when the build put none in.
#pragma once

#include <span>

namespace tovrime::uefi {

[[nodiscard]] std::span<const char> insideDatabase();

}  // namespace tovrime::uefi
