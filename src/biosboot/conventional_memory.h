// Where the program's far buffers go in conventional memory: above the program's own segment,
// below the top int 12h reports.
#pragma once

#include <array>
#include <cstdint>

namespace tovrime::biosboot {

// The bounce buffer's paragraphs: 32 KiB.
inline constexpr std::uint16_t kBounceParagraphs = 0x800;

struct ConventionalLayout {
  std::uint16_t bounce = 0;               // 0: no room
  std::array<std::uint16_t, 3> stores{};  // all 0 when the three do not fit
};

// From paragraph `firstFree` (the first after the program) below paragraph `top`: the bounce
// buffer on a 32 KiB physical boundary, so that no disk read into it crosses 64 KiB, then the
// three stores of `storeParagraphs` each. What does not fit is 0.
[[nodiscard]] ConventionalLayout layOutConventional(std::uint16_t firstFree, std::uint16_t top,
                                                    std::uint16_t storeParagraphs);

}  // namespace tovrime::biosboot
