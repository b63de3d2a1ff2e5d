/*
 * Checks the text of the vendor and device search keys against fixed pairs of IDs, from 0000h to
 * FFFFh.
 */
#include "core/keys.h"

#include <gtest/gtest.h>

namespace tovrime {
namespace {

TEST(KeysTest, FourLowercaseDigitsWithLeadingZeros) {
  struct Case {
    std::uint16_t vendor, device;
    const char* vendorKey;
    const char* deviceKey;
  };
  const Case cases[] = {
      {0x8086, 0x100E, "v 8086", "d 8086100e"}, {0x10EC, 0x8139, "v 10ec", "d 10ec8139"},
      {0x0E11, 0xAE32, "v 0e11", "d 0e11ae32"}, {0x00A0, 0x0001, "v 00a0", "d 00a00001"},
      {0x0000, 0x0000, "v 0000", "d 00000000"}, {0xFFFF, 0xFFFF, "v ffff", "d ffffffff"},
      {0x000F, 0x0ABC, "v 000f", "d 000f0abc"},
  };
  for (const Case& c : cases) {
    const VendorKey v = buildVendorKey(c.vendor);
    EXPECT_EQ(v.text(), c.vendorKey);
    // The device key takes its vendor digits from v: "v 8086" with 100Eh becomes "d 8086100e".
    EXPECT_EQ(buildDeviceKey(v, c.device).text(), c.deviceKey);
  }
}

}  // namespace
}  // namespace tovrime
