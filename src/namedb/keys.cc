/*
 * Builds fixed-size text keys from numeric ids; the device key takes its vendor digits from a
 * finished vendor key, so that one is built first.
 */
#include "namedb/keys.h"

#include <algorithm>
#include <string>

#include "console/text.h"

namespace tovrime {
namespace {

// hexText turned to lowercase and filled with leading zeros to four digits.
std::string keyDigits(std::uint16_t id) {
  std::string digits = hexText(id);
  for (char& c : digits) {
    if (c >= 'A' && c <= 'F') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  // hexText must give at most four digits here, or the unsigned subtraction would wrap.
  return std::string(4 - digits.size(), '0') + digits;
}

}  // namespace

VendorKey buildVendorKey(std::uint16_t vendorId) {
  const std::string text = "v " + keyDigits(vendorId);
  VendorKey key;
  std::copy(text.begin(), text.end(), key.bytes.begin());
  return key;
}

DeviceKey buildDeviceKey(const VendorKey& vendor, std::uint16_t deviceId) {
  // Dropping the leading "v " leaves the vendor digits: vendor 8086h with device 100Eh gives "d
  // 8086100e".
  const std::string text = "d " + std::string(vendor.text().substr(2)) + keyDigits(deviceId);
  DeviceKey key;
  std::copy(text.begin(), text.end(), key.bytes.begin());
  return key;
}

}  // namespace tovrime
