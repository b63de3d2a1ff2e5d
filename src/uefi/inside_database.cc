#include "uefi/inside_database.h"

// Hidden, so that the image reaches them relative to its own code: no relocation to apply.
extern "C" {
extern const char tovrime_database_start[] __attribute__((visibility("hidden")));
extern const char tovrime_database_end[] __attribute__((visibility("hidden")));
}

namespace tovrime::uefi {

std::span<const char> insideDatabase() {
  return {tovrime_database_start, tovrime_database_end};
}

}  // namespace tovrime::uefi
