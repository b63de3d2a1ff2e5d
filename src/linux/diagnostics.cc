/*
 * Builds each diagnostic as one complete string before writing it, so that the name, text and line
 * end normally leave in a single call.
 */
#include "linux/diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovrime {

void StderrDiagnostics::report(std::string_view line) {
  std::string text;
  text.reserve(program_.size() + 2 + line.size() + 1);
  text.append(program_).append(": ").append(line).append("\n");
  std::string_view rest = text;
  // Goes round again only after a short write or EINTR.
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string errorText(int error) {
  return std::strerror(error);
}

}  // namespace tovrime
