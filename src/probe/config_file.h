// Reads of configuration space through the file the host shows it in, one open per function.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/fd.h"

namespace tovrime {

class ConfigFile {
 public:
  // Fills `into` from `offset` of the file at `path`; false when the file cannot be opened or
  // ends first. The last file stays open, so the reads of one function share one open.
  bool read(const std::string& path, std::uint16_t offset, std::span<unsigned char> into);
  // The word at `offset`. Configuration space is little-endian, whatever the processor.
  std::optional<std::uint16_t> readWord(const std::string& path, std::uint16_t offset);

 private:
  std::string path_;
  Fd fd_;
};

}  // namespace tovrime
