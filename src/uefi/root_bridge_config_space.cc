/*
 * Turns a PCI address into a root bridge register address, and reads a bridge's bus range out of
 * its resource descriptors.
 */
#include "uefi/root_bridge_config_space.h"

#include <cstddef>

namespace tovrime::uefi {

std::optional<std::uint32_t> RootBridgeConfigSpace::readDword(const PciAddress& address,
                                                              std::uint16_t offset) {
  if (reader_ == nullptr) {
    return std::nullopt;
  }
  // Bus 1, device 2, function 3, offset 0x0a gives 0x01020308: the mask drops the low two bits, so
  // that a whole dword is read.
  return reader_->readDword((std::uint64_t{address.bus} << 24) |
                            (std::uint64_t{address.device} << 16) |
                            (std::uint64_t{address.function} << 8) | (offset & 0xfcU));
}

namespace {

constexpr std::uint8_t kQwordAddressSpace = 0x8a;
constexpr std::uint8_t kBusNumbers = 2;
constexpr std::size_t kQwordLength = 0x2b;  // the bytes after the tag and the length word
constexpr std::size_t kMaxDescriptors = 64;

std::uint64_t little64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (std::size_t i = 8; i-- > 0;) {
    value = (value << 8) | at[i];
  }
  return value;
}

}  // namespace

std::optional<BusRange> busRangeInResources(const std::uint8_t* descriptors) {
  if (descriptors == nullptr) {
    return std::nullopt;
  }
  const std::uint8_t* at = descriptors;
  // The limit ends the walk when a list has no end tag.
  for (std::size_t n = 0; n < kMaxDescriptors; ++n) {
    if (at[0] != kQwordAddressSpace) {
      return std::nullopt;  // the end tag, or a descriptor root bridges do not give
    }
    const std::size_t length = at[1] | (std::size_t{at[2]} << 8);
    if (length != kQwordLength) {
      return std::nullopt;
    }
    if (at[3] == kBusNumbers) {
      // Granularity at 6, then the range's minimum at 14, maximum, translation and length at 38.
      const std::uint64_t first = little64(at + 14);
      const std::uint64_t count = little64(at + 38);
      // first is checked before the subtraction, which could otherwise wrap. A first of 0x80 with
      // a count of 0x80 ends at 0xff; a count of 0x81 is refused.
      if (count == 0 || first > 0xff || count > 0x100 - first) {
        return std::nullopt;
      }
      return BusRange{.first = static_cast<std::uint8_t>(first),
                      .last = static_cast<std::uint8_t>(first + count - 1)};
    }
    // The 3 is the tag and the length word, so each step is 46 bytes.
    at += 3 + length;
  }
  return std::nullopt;
}

}  // namespace tovrime::uefi
