// Reads of configuration space through the file the host shows it in, one open per function.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/fd.h"

namespace tovrime {

class ConfigFile {
 public:
  // What read() gives when the file ends before the bytes asked for; any other non-zero
  // result is the errno of the open or read that failed.
  static constexpr int kEndsEarly = -1;

  // Fills `into` from `offset` of the file at `path`; 0 on success. The last file stays open,
  // so the reads of one function share one open.
  int read(const std::string& path, std::uint16_t offset, std::span<unsigned char> into);
  // The word at `offset`. Configuration space is little-endian, whatever the processor.
  int readWord(const std::string& path, std::uint16_t offset, std::uint16_t& word);

  // A read()'s failure in words, for a diagnostic line.
  static std::string failureText(int failure);

 private:
  std::string path_;
  Fd fd_;
};

}  // namespace tovrime
