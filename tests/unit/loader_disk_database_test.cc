#include "biosboot/loader_disk_database.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/memory_database.h"
#include "test_util.h"

namespace tovrime::biosboot {
namespace {

// A medium whose open fails with `code`, as the media's reader reports it.
class FailingMedium final : public Database {
 public:
  explicit FailingMedium(std::uint16_t code) : code_(code) {}
  DatabaseResult open() override { return DatabaseResult{.failed = true, .systemError = code_}; }
  DatabaseResult read(std::span<char> /*into*/) override { return DatabaseResult{}; }
  void close() override {}
  void explain(DatabaseFailure /*failure*/) override {}

 private:
  std::uint16_t code_;
};

// Without an initrd the first hard disk is read as a medium: a disk with no FAT volume (the
// reader's "unknown media type", 26) has no pci.dbn, error 53; a failing disk keeps its own
// error, and a disk that holds the file gives its names.
TEST(LoaderDiskDatabaseTest, ADiskWithoutAFatVolumeHasNoDatabase) {
  const VendorKey vendor = buildVendorKey(0x8086);
  const DeviceKey device = buildDeviceKey(vendor, 0x100E);
  struct Case {
    const char* what;
    std::uint16_t openError;  // 0: the medium holds the file
    std::optional<FileError> error;
  };
  const std::vector<Case> cases = {
      {"no FAT volume", 26, FileError{53, kOpenLocation}},
      {"drive not ready", 21, FileError{71, kOpenLocation}},
      {"no such file on its FAT", 2, FileError{53, kOpenLocation}},
      {"the file", 0, {}},
  };
  const std::string bytes = "v 8086 Intel\r\nd 8086100e NIC\r\n";
  for (const Case& c : cases) {
    MemoryDatabase file(std::span<const char>(bytes.data(), bytes.size()));
    FailingMedium failing(c.openError);
    Database& medium = c.openError == 0 ? static_cast<Database&>(file) : failing;
    LoaderDiskDatabase disk(medium);
    const test::ScanResult got = test::scanDatabase(disk, vendor, device);
    EXPECT_EQ(got.error, c.error) << c.what;
    if (!c.error) {
      EXPECT_EQ(got.names, (test::Names{"Intel", "NIC"})) << c.what;
    }
  }
}

}  // namespace
}  // namespace tovrime::biosboot
