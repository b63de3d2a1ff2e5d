/*
 * Builds the fixed-width, unterminated text keys; the vendor key comes first because the device
 * key copies its digits.
 */
#include "core/keys.h"

#include "core/text.h"

namespace tovrime {
namespace {

// hexText turned to lowercase and filled with leading zeros to four digits, at `out`.
void putKeyDigits(std::uint16_t id, char* out) {
  const ShortText digits = hexText(id);
  // For 0E11h, hexText gives "E11", so fill is 1 and the key digits become "0e11".
  const std::size_t fill = 4 - digits.size;
  for (std::size_t i = 0; i < 4; ++i) {
    char c = i < fill ? '0' : digits.bytes[i - fill];
    if (c >= 'A' && c <= 'F') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    out[i] = c;
  }
}

}  // namespace

VendorKey buildVendorKey(std::uint16_t vendorId) {
  VendorKey key;
  key.bytes[0] = 'v';
  key.bytes[1] = ' ';
  putKeyDigits(vendorId, &key.bytes[2]);
  return key;
}

DeviceKey buildDeviceKey(const VendorKey& vendor, std::uint16_t deviceId) {
  DeviceKey key;
  key.bytes[0] = 'd';
  key.bytes[1] = ' ';
  for (std::size_t i = 0; i < 4; ++i) {
    // Already padded and lowercase, so offset 5 holds the same digit in both keys, as the entry
    // filter expects.
    key.bytes[2 + i] = vendor.bytes[2 + i];
  }
  putKeyDigits(deviceId, &key.bytes[6]);
  return key;
}

}  // namespace tovrime
