// The DOS calls of int 21h the program makes outside the database: version, memory, vectors,
// the start-up refusals and the end of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrime::dos {

// The major version number (int 21h 30h); DOS 1 answers 0 or 1.
[[nodiscard]] std::uint8_t dosMajorVersion();

// The program's memory block cut down to `paragraphs` (4Ah), so that DOS can hand out the rest.
bool resizeProgramBlock(std::uint16_t psp, std::uint16_t paragraphs);
// A block of `paragraphs` from DOS (48h): its segment, or nothing.
[[nodiscard]] std::optional<std::uint16_t> allocateParagraphs(std::uint16_t paragraphs);
void freeParagraphs(std::uint16_t segment);

// The vector of interrupt n as DOS keeps it (35h), and a new one (25h).
[[nodiscard]] std::uint32_t vectorOf(std::uint8_t number);
void setVector(std::uint8_t number, std::uint32_t vector);

// Through DOS's standard output (09h, which every DOS has), as it stands: the line end is the
// caller's.
void writeStandardOutput(std::string_view text);

}  // namespace tovrime::dos
