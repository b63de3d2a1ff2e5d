#include "core/memory_database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scan.h"
#include "test_util.h"

namespace tovrime {
namespace {

// The copy of pci.dbn an image carries gives the scan what the same bytes in a file give it:
// names found across block boundaries, the line limit, the end without a line end.
TEST(MemoryDatabaseTest, ScansAsTheSameBytesInAFile) {
  std::string filler;
  while (filler.size() < std::size_t{300} * 1024) {  // past two blocks of the scan's memory
    filler += "d 10ec" + std::to_string(1000 + filler.size() % 9000) + " Other Controller\r\n";
  }
  struct Case {
    const char* what;
    std::string bytes;
    test::Names names;
    std::optional<FileError> error;
  };
  const std::vector<Case> cases = {
      {"names", "v 8086 Intel\r\nd 8086100e 82540EM\r\n", {"Intel", "82540EM"}, {}},
      {"after blocks of others, no line end",
       filler + "v 8086 Intel\r\nd 8086100e NIC",
       {"Intel", "NIC"},
       {}},
      {"a line of 32750 bytes",
       "v 8086 " + std::string(32750 - 7, 'x') + "\r\n",
       {std::string(32750 - 7, 'x'), ""},
       {}},
      {"a line of 32751 bytes",
       "v 8086 " + std::string(32751 - 7, 'x') + "\r\n",
       {},
       FileError{kLineTooLong, kLineReadLocation}},
      {"empty", "", {}, {}},
  };
  const VendorKey v = buildVendorKey(0x8086);
  const DeviceKey d = buildDeviceKey(v, 0x100E);
  for (const Case& c : cases) {
    MemoryDatabase inside(std::span<const char>(c.bytes.data(), c.bytes.size()));
    const test::ScanResult got = test::scanDatabase(inside, v, d);
    EXPECT_EQ(got.error, c.error) << c.what;
    EXPECT_EQ(got.names, c.names) << c.what;
    test::MemorySource file(c.bytes);
    const test::ScanResult fromFile = test::scanSource(file, v, d);
    EXPECT_EQ(got.error, fromFile.error) << c.what;
    EXPECT_EQ(got.names, fromFile.names) << c.what;
  }
}

}  // namespace
}  // namespace tovrime
