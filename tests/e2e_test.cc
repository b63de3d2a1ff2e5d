// The built program, run as a user runs it: on this machine's bus and on fixture buses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_util.h"

namespace tovrime {
namespace {

using test::FixtureFunction;
using test::ProcessResult;
using test::runProcess;
using test::TempDir;

const std::string kBinary = TOVRIME_BINARY;
const std::string kMissing =
    "Cannot find Network adapter - Remark: This program will not run under Windows!\n";
const std::string kHeading =
    "TOVRIME has determined the following network adapter from reading the PCI bus:\n";

// The expected text is compared byte for byte, so the double spaces and the space before the first
// closing newline count: locationReport(3, 0, 0) holds "Bus:  3  Device:  0  Function:  0 ".
std::string locationReport(int bus, int device, int function) {
  return "\n" + kHeading + "\nBus:  " + std::to_string(bus) + "  Device:  " +
         std::to_string(device) + "  Function:  " + std::to_string(function) + " \n\n";
}

// A file that cannot be opened gives an empty string, which equals no class text.
std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fixture buses need a private mount namespace. CI runs as root and must get one.
bool haveMountNamespace() {
  // The static runs unshare once per process; later calls reuse the answer.
  static const bool have = [] {
    TempDir cwd;
    return runProcess({"unshare", "--mount", "true"}, cwd.path()).exitCode == 0;
  }();
  return have;
}

// A macro because FAIL and GTEST_SKIP return from the function they stand in: inside a helper they
// would leave the helper, and the test body would run on.
#define REQUIRE_MOUNT_NAMESPACE()                                              \
  do {                                                                         \
    if (!haveMountNamespace()) {                                               \
      if (std::getenv("CI") != nullptr) {                                      \
        FAIL() << "unshare --mount is not available, and CI must run this";    \
      }                                                                        \
      GTEST_SKIP() << "unshare --mount needs root";                            \
    }                                                                          \
  } while (false)

// The program with `root` bind-mounted over /sys/bus/pci/devices, run in `cwd`.
ProcessResult runOnBus(const std::filesystem::path& root, const std::filesystem::path& cwd) {
  // The bind mount lives in the new namespace and goes with it. The `sh` after the script fills
  // $0, so the fixture is $1 and the program $2. With && a failed mount never lets the program run
  // on the real bus, and exec makes the exit code the program's own.
  return runProcess({"unshare", "--mount", "sh", "-c",
                     "mount --bind \"$1\" /sys/bus/pci/devices && exec \"$2\"", "sh",
                     root.string(), kBinary},
                    cwd);
}

TEST(EndToEndTest, ReportsThisMachinesFirstEthernetFunction) {
  // What sysfs itself says, read through its vendor and device files.
  std::vector<std::tuple<unsigned, unsigned, unsigned, unsigned>> ethernet;
  const std::filesystem::path devices = "/sys/bus/pci/devices";
  std::error_code ec;
  // With the error code overload a missing directory gives an empty loop instead of an exception,
  // and the test then expects the report for no adapter.
  for (const auto& entry : std::filesystem::directory_iterator(devices, ec)) {
    unsigned domain = 0, bus = 0, dev = 0, fn = 0;
    const std::string name = entry.path().filename().string();
    // The fields of a sysfs name are hexadecimal while the report is expected in decimal:
    // 0000:1c:00.0 is read as bus 28. The class text must match in full, its newline included.
    if (std::sscanf(name.c_str(), "%x:%x:%x.%x", &domain, &bus, &dev, &fn) == 4 &&
        readText(entry.path() / "class") == "0x020000\n") {
      ethernet.emplace_back(domain, bus, dev, fn);
    }
  }
  TempDir cwd;
  const ProcessResult r = runProcess({kBinary}, cwd.path());
  if (ethernet.empty()) {
    EXPECT_EQ(r.out, kMissing + "Error reading PCI class code: 86 = device not found \n");
    EXPECT_EQ(r.exitCode, 1);
    return;
  }
  // Directory order is not defined, so the first function is the smallest tuple, compared by
  // domain, then bus, device and function: (0, 3, 0, 0) comes before (0, 16, 0, 0).
  const auto [domain, bus, dev, fn] = *std::min_element(ethernet.begin(), ethernet.end());
  EXPECT_EQ(r.out, locationReport(static_cast<int>(bus), static_cast<int>(dev),
                                  static_cast<int>(fn)));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(EndToEndTest, ReportsFixtureBuses) {
  REQUIRE_MOUNT_NAMESPACE();
  struct Case {
    const char* name;
    std::vector<FixtureFunction> functions;
    std::string out;
    int exitCode;
  };
  // A config space of two bytes ends after the vendor ID, as the device ID lies in bytes 2 and 3,
  // so the error moves from the one to the other. In the last case 0001h + FFFFh is 10000h, zero
  // in 16 bits, and bus, device and function add nothing; the expected report is then the missing
  // adapter without the class code line.
  const std::vector<Case> cases = {
      {"Ethernet on a higher bus, after a bridge",
       {{.name = "0000:00:00.0", .classText = "0x060000\n", .vendorId = 0x8086, .deviceId = 1},
        {.name = "0000:00:1c.0", .classText = "0x060400\n", .vendorId = 0x8086, .deviceId = 2},
        {.name = "0000:03:00.0", .vendorId = 0x10EC, .deviceId = 0x8168}},
       locationReport(3, 0, 0), 0},
      {"no Ethernet function",
       {{.name = "0000:00:00.0", .classText = "0x060000\n", .vendorId = 0x8086, .deviceId = 1},
        {.name = "0000:00:14.3", .classText = "0x028000\n", .vendorId = 0x8086, .deviceId = 2}},
       kMissing + "Error reading PCI class code: 86 = device not found \n", 1},
      {"config space that cannot be read",
       {{.name = "0000:00:03.0", .vendorId = 0x1AF4, .deviceId = 0x1041, .configSize = -1}},
       "Error reading vendor ID\n", 1},
      {"config space of two bytes",
       {{.name = "0000:00:03.0", .vendorId = 0x1AF4, .deviceId = 0x1041, .configSize = 2}},
       "Error reading device ID\n", 1},
      {"IDs and location that sum to zero",
       {{.name = "0000:00:00.0", .vendorId = 0x0001, .deviceId = 0xFFFF}},
       kMissing, 1},
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps one case's functions off the next one's bus.
    TempDir dir;
    test::makeSysfsTree(dir.path() / "devices", c.functions);
    const ProcessResult r = runOnBus(dir.path() / "devices", dir.path());
    EXPECT_EQ(r.out, c.out) << c.name << "\n" << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
  }
}

TEST(EndToEndTest, AHostWithoutPciSaysSoInOneLine) {
  REQUIRE_MOUNT_NAMESPACE();
  TempDir cwd;
  // The empty tmpfs hides the devices directory itself, unlike a bus that has functions but no
  // Ethernet; only the first line is expected, without the class code error.
  const ProcessResult r = runProcess(
      {"unshare", "--mount", "sh", "-c", "mount -t tmpfs none /sys/bus/pci && exec \"$1\"", "sh",
       kBinary},
      cwd.path());
  EXPECT_EQ(r.out, kMissing) << r.err;
  EXPECT_EQ(r.exitCode, 1);
}

TEST(EndToEndTest, AClosedStandardOutputIsReportedAndFails) {
  TempDir cwd;
  // Writes to /dev/full fail with ENOSPC. The shell redirects before exec, so the captured output
  // stays empty and the message must come on standard error, with exit code 3 and not the 1 of a
  // missing adapter.
  const ProcessResult full = runProcess({"sh", "-c", "exec \"$1\" >/dev/full", "sh", kBinary},
                                        cwd.path());
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(full.err, "tovrime: cannot write the report to standard output: No space left on device\n");
  EXPECT_EQ(full.exitCode, 3);
}

}  // namespace
}  // namespace tovrime
