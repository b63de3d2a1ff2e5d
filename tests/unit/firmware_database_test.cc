// Where the UEFI build reads pci.dbn from, on a fake firmware: the shell's current directory, the
// image's own directory, the copy inside the image, and which failures fall through to the next.
#include "uefi/firmware_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "test_util.h"

namespace tovrime::uefi {
namespace {

// One pci.dbn file as the firmware hands it out: how its open ends, its bytes, how reads end.
struct FakeFileSetup {
  EFI_STATUS open = EFI_NOT_FOUND;
  std::string bytes;
  EFI_STATUS read = EFI_SUCCESS;
};

// The firmware the database sees: boot services, the image's loaded-image protocol with its file
// path \EFI\BOOT\BOOTX64.EFI, maybe a Simple File System on its device, maybe the shell.
class FakeFirmware {
 public:
  FakeFirmware() {
    current_ = this;
    boot_.HandleProtocol = handleProtocol;
    system_.BootServices = &boot_;
    loaded_.DeviceHandle = &device_;
    const std::u16string name = u"\\EFI\\BOOT\\BOOTX64.EFI";
    const std::size_t nodeLength = 4 + 2 * (name.size() + 1);
    path_.assign(nodeLength + 4, 0);
    path_[0] = kMediaDevicePath;
    path_[1] = kMediaFilePathSubType;
    path_[2] = static_cast<std::uint8_t>(nodeLength);
    std::memcpy(path_.data() + 4, name.data(), 2 * name.size());
    path_[nodeLength] = kEndDevicePath;
    path_[nodeLength + 1] = kEndEntireDevicePathSubType;
    path_[nodeLength + 2] = 4;
    loaded_.FilePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path_.data());
    volume_.OpenVolume = openVolume;
    root_.protocol.Open = openBeside;
    root_.protocol.Close = closeFile;
    beside_.protocol.Read = readFile;
    beside_.protocol.Close = closeFile;
    shell_.GetCurDir = getCurDir;
    shell_.OpenFileByName = openInShell;
    shell_.ReadFile = readInShell;
    shell_.CloseFile = closeInShell;
  }
  FakeFirmware(const FakeFirmware&) = delete;
  FakeFirmware& operator=(const FakeFirmware&) = delete;
  ~FakeFirmware() { current_ = nullptr; }

  [[nodiscard]] Firmware firmware() { return Firmware{.image = &image_, .system = &system_}; }
  EFI_SHELL_PROTOCOL* shell() { return &shell_; }

  bool hasVolume = true;
  FakeFileSetup besideSpec;
  FakeFileSetup cwdSpec;
  std::vector<std::u16string> opened;  // every path asked for, in order

 private:
  struct File {
    EFI_FILE_PROTOCOL protocol{};  // first: the firmware's handle is its address
    const FakeFileSetup* setup = nullptr;
    std::size_t position = 0;
  };

  static EFI_STATUS read(File& file, UINTN* size, void* into) {
    if (file.setup->read != EFI_SUCCESS) {
      return file.setup->read;
    }
    const std::size_t n = std::min<std::size_t>(*size, file.setup->bytes.size() - file.position);
    std::memcpy(into, file.setup->bytes.data() + file.position, n);
    file.position += n;
    *size = n;
    return EFI_SUCCESS;
  }

  // Records the path and, when its setup lets it open, hands out `file` from its start.
  static EFI_STATUS open(const CHAR16* name, const FakeFileSetup& setup, File& file) {
    current_->opened.emplace_back(reinterpret_cast<const char16_t*>(name));
    file.setup = &setup;
    file.position = 0;
    return setup.open;
  }

  static EFI_STATUS EFIAPI handleProtocol(EFI_HANDLE handle, EFI_GUID* guid, void** interface) {
    const EFI_GUID loadedImage = EFI_LOADED_IMAGE_PROTOCOL_GUID;
    const EFI_GUID fileSystem = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
    if (handle == &current_->image_ && std::memcmp(guid, &loadedImage, sizeof *guid) == 0) {
      *interface = &current_->loaded_;
      return EFI_SUCCESS;
    }
    if (handle == &current_->device_ && current_->hasVolume &&
        std::memcmp(guid, &fileSystem, sizeof *guid) == 0) {
      *interface = &current_->volume_;
      return EFI_SUCCESS;
    }
    return EFI_UNSUPPORTED;
  }
  static EFI_STATUS EFIAPI openVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* /*volume*/,
                                      EFI_FILE_PROTOCOL** root) {
    *root = &current_->root_.protocol;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI openBeside(EFI_FILE_PROTOCOL* /*root*/, EFI_FILE_PROTOCOL** file,
                                      CHAR16* name, UINT64 /*mode*/, UINT64 /*attributes*/) {
    *file = &current_->beside_.protocol;
    return open(name, current_->besideSpec, current_->beside_);
  }
  static EFI_STATUS EFIAPI readFile(EFI_FILE_PROTOCOL* file, UINTN* size, void* into) {
    return read(*reinterpret_cast<File*>(file), size, into);
  }
  static EFI_STATUS EFIAPI closeFile(EFI_FILE_PROTOCOL* /*file*/) { return EFI_SUCCESS; }
  static const CHAR16* EFIAPI getCurDir(const CHAR16* /*mapping*/) {
    return reinterpret_cast<const CHAR16*>(u"FS0:\\work");
  }
  static EFI_STATUS EFIAPI openInShell(const CHAR16* name, SHELL_FILE_HANDLE* file,
                                       UINT64 /*mode*/) {
    *file = &current_->cwd_;
    return open(name, current_->cwdSpec, current_->cwd_);
  }
  static EFI_STATUS EFIAPI readInShell(SHELL_FILE_HANDLE file, UINTN* size, void* into) {
    return read(*static_cast<File*>(file), size, into);
  }
  static EFI_STATUS EFIAPI closeInShell(SHELL_FILE_HANDLE /*file*/) { return EFI_SUCCESS; }

  static inline FakeFirmware* current_ = nullptr;  // boot services calls carry no `this`
  int image_ = 0;
  int device_ = 0;
  EFI_BOOT_SERVICES boot_{};
  EFI_SYSTEM_TABLE system_{};
  EFI_LOADED_IMAGE_PROTOCOL loaded_{};
  std::vector<std::uint8_t> path_;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL volume_{};
  File root_;
  File beside_;
  File cwd_;
  EFI_SHELL_PROTOCOL shell_{};
};

FakeFileSetup refused(EFI_STATUS status) {
  FakeFileSetup setup;
  setup.open = status;
  return setup;
}

constexpr char kInside[] = "v 8086 inside the image\r\n";

TEST(FirmwareDatabaseTest, ReadsTheFirstPlaceThatHoldsOneAndReportsAnyOtherFailure) {
  const FakeFileSetup none;  // Not Found
  const FakeFileSetup cwd{.open = EFI_SUCCESS, .bytes = "v 8086 in the shell's directory\r\n"};
  const FakeFileSetup beside{.open = EFI_SUCCESS, .bytes = "v 8086 beside the image\r\n"};
  struct Case {
    const char* what;
    bool shell;
    FakeFileSetup cwd;
    bool hasVolume;
    FakeFileSetup beside;
    bool carriesInside;
    std::string vendor;              // the name read, when the scan ends well
    std::optional<FileError> error;  // else the report the run ends with
  };
  const std::vector<Case> cases = {
      {"shell: its directory first", true, cwd, true, beside, true, "in the shell's directory", {}},
      {"shell: then beside the image", true, none, true, beside, true, "beside the image", {}},
      {"shell: then inside", true, none, true, none, true, "inside the image", {}},
      {"shell: a refused open in its directory is reported", true, refused(EFI_ACCESS_DENIED), true,
       beside, true, "", FileError{70, kOpenLocation}},
      {"shell: no mapping is reported", true, refused(EFI_NO_MAPPING), true, beside, true, "",
       FileError{68, kOpenLocation}},
      {"boot: beside the image", false, cwd, true, beside, true, "beside the image", {}},
      {"boot: inside when none beside", false, cwd, true, none, true, "inside the image", {}},
      {"boot: inside when the device has no file system",
       false,
       cwd,
       false,
       beside,
       true,
       "inside the image",
       {}},
      {"boot: a device error opening beside is reported", false, cwd, true,
       refused(EFI_DEVICE_ERROR), true, "", FileError{72, kOpenLocation}},
      {"boot: a failing read beside is reported", false, cwd, true,
       FakeFileSetup{.open = EFI_SUCCESS, .bytes = "v 8086 x\r\n", .read = EFI_DEVICE_ERROR}, true,
       "", FileError{72, kEndTestLocation}},
      {"boot: an image without a copy inside reports Not Found", false, cwd, true, none, false, "",
       FileError{53, kOpenLocation}},
  };
  const VendorKey v = buildVendorKey(0x8086);
  for (const Case& c : cases) {
    FakeFirmware fake;
    fake.cwdSpec = c.cwd;
    fake.hasVolume = c.hasVolume;
    fake.besideSpec = c.beside;
    const std::span<const char> inside = c.carriesInside
                                             ? std::span<const char>(kInside, sizeof kInside - 1)
                                             : std::span<const char>();
    FirmwareDatabase database(fake.firmware(), c.shell ? fake.shell() : nullptr, inside);
    const test::ScanResult got = test::scanDatabase(database, v, buildDeviceKey(v, 0x100E));
    EXPECT_EQ(got.error, c.error) << c.what;
    EXPECT_EQ(got.names.vendorName, c.vendor) << c.what;
  }
}

// The paths asked for: the shell's directory joined to the name, then the image's directory on
// its own volume.
TEST(FirmwareDatabaseTest, AsksForPciDbnInTheShellDirectoryThenBesideTheImage) {
  FakeFirmware fake;
  FirmwareDatabase database(fake.firmware(), fake.shell(), std::span<const char>());
  const VendorKey v = buildVendorKey(0x8086);
  (void)test::scanDatabase(database, v, buildDeviceKey(v, 0x100E));
  EXPECT_EQ(fake.opened,
            (std::vector<std::u16string>{u"FS0:\\work\\pci.dbn", u"\\EFI\\BOOT\\pci.dbn"}));
}

}  // namespace
}  // namespace tovrime::uefi
