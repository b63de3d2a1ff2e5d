// The text keys under which pci.dbn holds a vendor's and a device's names.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tovrime {

// "v " and the vendor ID as four lowercase hex digits: "v 0e11".
struct VendorKey {
  std::array<char, 6> bytes{};
  [[nodiscard]] std::string_view text() const { return {bytes.data(), bytes.size()}; }
};

// "d ", the vendor's four digits, then the device's four: "d 0e11ae32".
struct DeviceKey {
  std::array<char, 10> bytes{};
  [[nodiscard]] std::string_view text() const { return {bytes.data(), bytes.size()}; }
};

VendorKey buildVendorKey(std::uint16_t vendorId);
DeviceKey buildDeviceKey(const VendorKey& vendor, std::uint16_t deviceId);

}  // namespace tovrime
