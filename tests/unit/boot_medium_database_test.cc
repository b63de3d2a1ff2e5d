// Where the BIOS program looks for pci.dbn on its boot medium: \EFI\BOOT\PCI.DBN, beside the UEFI
// images, else \PCI.DBN, and only when the first names no file.
#include "biosboot/boot_medium_database.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_util.h"

namespace tovrime::biosboot {
namespace {

// A floppy image made by `script` (mtools, in a folder holding efi.dbn and root.dbn), read
// whole sectors at a time; a read that touches sector `failing` fails with a CRC error (23).
class Floppy final : public SectorSource {
 public:
  explicit Floppy(const std::string& script) {
    test::TempDir dir;
    test::writeFile(dir.path() / "efi.dbn", "v 8086 Beside the UEFI images\r\n");
    test::writeFile(dir.path() / "root.dbn", "v 8086 In the root\r\n");
    const test::ProcessResult made = test::runProcess(
        {"bash", "-euo", "pipefail", "-c", "mformat -C -i img -f 1440 ::\n" + script}, dir.path());
    EXPECT_EQ(made.exitCode, 0) << script << "\n" << made.err;
    std::ifstream in(dir.path() / "img", std::ios::binary);
    image_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  [[nodiscard]] std::uint16_t sectorSize() const override { return 512; }
  [[nodiscard]] std::uint16_t read(std::uint32_t lba, std::span<char> into) override {
    if (std::uint64_t{lba} * 512 + into.size() > image_.size()) {
      return 27;
    }
    if (failing && *failing >= lba && *failing < lba + into.size() / 512) {
      return 23;
    }
    std::memcpy(into.data(), image_.data() + std::uint64_t{lba} * 512, into.size());
    return 0;
  }

  // The first sector that holds `bytes`.
  [[nodiscard]] std::uint32_t sectorHolding(std::string_view bytes) const {
    const std::string_view image(image_.data(), image_.size());
    return static_cast<std::uint32_t>(image.find(bytes) / 512);
  }

  std::optional<std::uint32_t> failing;

 private:
  std::vector<char> image_;
};

std::string opened(BootMediumDatabase& database, DatabaseResult& result) {
  result = database.open();
  std::string bytes(64, '\0');
  if (result.failed) {
    return "";
  }
  const DatabaseResult read = database.read(std::span<char>(bytes));
  database.close();
  return bytes.substr(0, read.size);
}

TEST(BootMediumDatabaseTest, TheFileBesideTheUefiImagesComesFirst) {
  struct Case {
    const char* name;
    const char* script;
    const char* bytes;  // what was read; "" when the open failed
    std::uint16_t systemError;
  };
  const std::vector<Case> cases = {
      {"both: the one in \\EFI\\BOOT",
       "mmd -i img ::/EFI ::/EFI/BOOT\nmcopy -i img efi.dbn ::/EFI/BOOT/PCI.DBN\n"
       "mcopy -i img root.dbn ::/PCI.DBN\n",
       "v 8086 Beside the UEFI images\r\n", 0},
      {"only the root's", "mcopy -i img root.dbn ::/PCI.DBN\n", "v 8086 In the root\r\n", 0},
      {"\\EFI\\BOOT without it: the root's",
       "mmd -i img ::/EFI ::/EFI/BOOT\nmcopy -i img root.dbn ::/PCI.DBN\n",
       "v 8086 In the root\r\n", 0},
      {"neither: file not found", "mmd -i img ::/EFI ::/EFI/BOOT\n", "", 2},
  };
  for (const Case& c : cases) {
    Floppy floppy(c.script);
    std::array<char, 2048> buffer{};
    BootMediumDatabase database(floppy, buffer);
    DatabaseResult result;
    EXPECT_EQ(opened(database, result), c.bytes) << c.name;
    EXPECT_EQ(result.systemError, c.systemError) << c.name;
  }
}

// Any other failure on the first path is reported as it is, not passed over for the second:
// \EFI's directory cannot be read, and \PCI.DBN stays unread.
TEST(BootMediumDatabaseTest, AFailureOnTheFirstPathIsReported) {
  Floppy floppy(
      "mmd -i img ::/EFI ::/EFI/BOOT\nmcopy -i img efi.dbn ::/EFI/BOOT/PCI.DBN\n"
      "mcopy -i img root.dbn ::/PCI.DBN\n");
  // \EFI's directory, the one sector that names BOOT, in the data area after the root.
  floppy.failing = floppy.sectorHolding("BOOT       ");
  ASSERT_GT(*floppy.failing, floppy.sectorHolding("EFI        "));
  std::array<char, 2048> buffer{};
  BootMediumDatabase database(floppy, buffer);
  DatabaseResult result;
  EXPECT_EQ(opened(database, result), "");
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.systemError, 23);
}

}  // namespace
}  // namespace tovrime::biosboot
