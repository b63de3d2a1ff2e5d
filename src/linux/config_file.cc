/*
 * Serves byte ranges and 16-bit words from configuration space files, keeping one descriptor and
 * one aligned dword between calls. Word reads try the dword first and fall back to a direct read.
 * Both caches belong to the path last asked for, so a call for another path replaces them.
 */
#include "linux/config_file.h"

#include <fcntl.h>

#include <array>
#include <cerrno>

#include "linux/diagnostics.h"

namespace tovrime {

int ConfigFile::read(const std::string& path, std::uint16_t offset, std::span<unsigned char> into) {
  if (!fd_.valid() || path != path_) {
    fd_ = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    path_ = path;
    // The dword came from the previous file; kept, it would answer for the same offset of the new
    // one.
    dwordOffset_.reset();
    if (!fd_.valid()) {
      return errno;
    }
  }
  const ssize_t n = preadRetrying(fd_.get(), into.data(), into.size(), offset);
  if (n < 0) {
    return errno;
  }
  return n == static_cast<ssize_t>(into.size()) ? 0 : kEndsEarly;
}

int ConfigFile::readWord(const std::string& path, std::uint16_t offset, std::uint16_t& word) {
  const auto dwordOffset = static_cast<std::uint16_t>(offset & ~3U);
  const std::size_t within = offset - dwordOffset;
  // Offset 0x0E gives dword 0x0C and within 2, so bytes 2 and 3 hold the word. Offset 0x0F gives
  // within 3: the word straddles two dwords and is read directly.
  if (within <= 2) {
    if (dwordOffset_ != dwordOffset || path != path_) {
      std::array<unsigned char, 4> bytes{};
      // A failure is dropped here, since the direct read below finds and returns its own.
      if (read(path, dwordOffset, bytes) == 0) {
        dword_ = bytes;
        dwordOffset_ = dwordOffset;
      }
    }
    if (dwordOffset_ == dwordOffset && path == path_) {
      word = static_cast<std::uint16_t>(dword_[within] | (dword_[within + 1] << 8));
      return 0;
    }
  }
  std::array<unsigned char, 2> bytes{};
  const int failure = read(path, offset, bytes);
  if (failure == 0) {
    word = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  return failure;
}

std::optional<std::uint16_t> ConfigFile::readWordOrReport(const std::string& path,
                                                          const PciAddress& address,
                                                          std::uint16_t offset, Diagnostics& log) {
  std::uint16_t word = 0;
  if (const int failure = readWord(path, offset, word); failure != 0) {
    log.report("cannot read the configuration space of " + pciAddressText(address) + " (" + path +
               "): " + failureText(failure));
    return std::nullopt;
  }
  return word;
}

std::string ConfigFile::failureText(int failure) {
  return failure == kEndsEarly ? std::string("the file ends before the bytes asked for")
                               : errorText(failure);
}

}  // namespace tovrime
