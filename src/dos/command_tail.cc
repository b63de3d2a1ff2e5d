/*
 * Splits the tail at blanks and tabs and compares whole words, so "/?x" does not match.
 */
#include "dos/command_tail.h"

namespace tovrime::dos {

bool asksForUsage(std::string_view tail) {
  std::size_t start = 0;
  // One step past the end closes the last word.
  for (std::size_t at = 0; at <= tail.size(); ++at) {
    if (at == tail.size() || tail[at] == ' ' || tail[at] == '\t') {
      if (std::string_view(tail.data() + start, at - start) == "/?") {
        return true;
      }
      start = at + 1;
    }
  }
  return false;
}

}  // namespace tovrime::dos
