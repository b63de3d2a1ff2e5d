/*
 * Writes all bytes to a descriptor until the first real error, and asks a terminal for its width.
 */
#include "linux/fd_sink.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "core/console.h"

namespace tovrime {

void FdSink::write(std::string_view bytes) {
  while (error_ == 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      // EINTR leaves error_ at 0, so the loop tries the same bytes again.
      if (errno != EINTR) {
        error_ = errno;
      }
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

int terminalWidth(int fd) {
  winsize size{};
  if (::isatty(fd) == 1 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return Console::kDefaultWidth;
}

}  // namespace tovrime
