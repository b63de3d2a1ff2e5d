/*
 * Works upward from the program's end in 32-bit sums, so that one past FFFFh fails the comparison
 * with the top instead of wrapping.
 */
#include "biosboot/conventional_memory.h"

namespace tovrime::biosboot {

ConventionalLayout layOutConventional(std::uint16_t firstFree, std::uint16_t top,
                                      std::uint16_t storeParagraphs) {
  ConventionalLayout layout{.bounce = 0, .stores = {}};
  // Rounds up: firstFree 1234h gives 1800h.
  const std::uint32_t bounce =
      (firstFree + kBounceParagraphs - 1U) / kBounceParagraphs * kBounceParagraphs;
  std::uint32_t next = bounce + kBounceParagraphs;
  if (next > top) {
    return layout;
  }
  layout.bounce = static_cast<std::uint16_t>(bounce);
  // All three or none; the bounce buffer is kept either way.
  if (next + 3U * storeParagraphs > top) {
    return layout;
  }
  for (std::uint16_t& store : layout.stores) {
    store = static_cast<std::uint16_t>(next);
    next += storeParagraphs;
  }
  return layout;
}

}  // namespace tovrime::biosboot
