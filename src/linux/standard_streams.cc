#include "linux/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tovrime {

bool holdStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // open gives the lowest free number, which is this one: the lower ones are open by now.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != fd) {
      if (opened >= 0) {
        ::close(opened);
      }
      return false;
    }
  }
  return true;
}

}  // namespace tovrime
