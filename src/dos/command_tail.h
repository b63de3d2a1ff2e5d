// What TOVRIME.EXE's command line asks for. DOS hands a program the text after its name as the
// PSP's command tail: a length byte at 80h, the text from 81h, a CR after it.
#pragma once

#include <string_view>

namespace tovrime::dos {

// True when one of the tail's words (separated by blanks or tabs) is "/?": the usage instead of
// the report. Every other word is ignored.
[[nodiscard]] bool asksForUsage(std::string_view tail);

}  // namespace tovrime::dos
