// Fields of on-disk structures, stored least significant byte first.
#pragma once

#include <cstdint>

namespace tovrime::biosboot {

inline std::uint16_t le16(const char* at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(at[0]) |
                                    static_cast<std::uint8_t>(at[1]) << 8);
}

inline std::uint32_t le32(const char* at) {
  return le16(at) | static_cast<std::uint32_t>(le16(at + 2)) << 16;
}

inline std::uint8_t byteAt(const char* at) {
  return static_cast<std::uint8_t>(*at);
}

}  // namespace tovrime::biosboot
