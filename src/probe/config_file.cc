/*
 * Reads byte ranges at given offsets, keeping the last opened file and its path for the next call.
 */
#include "probe/config_file.h"

#include <fcntl.h>

#include <array>
#include <cerrno>

#include "platform/diagnostics.h"

namespace tovrime {

int ConfigFile::read(const std::string& path, std::uint16_t offset, std::span<unsigned char> into) {
  // After a failed open the descriptor stays invalid, so the same path is tried again next time.
  if (!fd_.valid() || path != path_) {
    fd_ = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    path_ = path;
    if (!fd_.valid()) {
      return errno;
    }
  }
  const ssize_t n = preadRetrying(fd_.get(), into.data(), into.size(), offset);
  if (n < 0) {
    return errno;
  }
  // A short read counts as failure, though `into` may be partly filled.
  return n == static_cast<ssize_t>(into.size()) ? 0 : kEndsEarly;
}

int ConfigFile::readWord(const std::string& path, std::uint16_t offset, std::uint16_t& word) {
  std::array<unsigned char, 2> bytes{};
  const int failure = read(path, offset, bytes);
  if (failure == 0) {
    // Low byte first: 86h, 80h gives 8086h. On failure `word` is left untouched.
    word = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  return failure;
}

std::string ConfigFile::failureText(int failure) {
  return failure == kEndsEarly ? std::string("the file ends before the bytes asked for")
                               : errorText(failure);
}

}  // namespace tovrime
