#include "probe/config_file.h"

#include <fcntl.h>

#include <array>

namespace tovrime {

bool ConfigFile::read(const std::string& path, std::uint16_t offset,
                      std::span<unsigned char> into) {
  if (!fd_.valid() || path != path_) {
    fd_ = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    path_ = path;
  }
  return fd_.valid() && preadRetrying(fd_.get(), into.data(), into.size(), offset) ==
                            static_cast<ssize_t>(into.size());
}

std::optional<std::uint16_t> ConfigFile::readWord(const std::string& path, std::uint16_t offset) {
  std::array<unsigned char, 2> bytes{};
  if (!read(path, offset, bytes)) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace tovrime
