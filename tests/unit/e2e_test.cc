// The built program, run as a user runs it: on this machine's bus and on fixture buses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_util.h"

namespace tovrime {
namespace {

using test::FixtureFunction;
using test::ProcessResult;
using test::runProcess;
using test::TempDir;
using test::writeFile;

// The build passes the path in as a macro, so the tests run the program just built and not one
// that PATH would find.
const std::string kBinary = TOVRIME_BINARY;
// What follows this row tells the failures apart: a search that found nothing adds a class-code
// row with 86, a class code that could not be read adds one with 136, and a host without a bus
// adds nothing.
const std::string kMissing =
    "Cannot find Network adapter - Remark: This program will not run under Windows!\n";
const std::string kHeading =
    "TOVRIME has determined the following network adapter from reading the PCI bus:\n";

// Each number is printed with a blank on both sides, so the two blanks after a colon are the
// label's and the number's. For bus 3, device 0, function 0 the row is "Bus:  3  Device:  0
// Function:  0 ", trailing blank included, with an empty row after it.
std::string locationReport(unsigned bus, unsigned device, unsigned function) {
  return "\n" + kHeading + "\nBus:  " + std::to_string(bus) +
         "  Device:  " + std::to_string(device) + "  Function:  " + std::to_string(function) +
         " \n\n";
}

// Reads to the end of the file without asking for its size. A file that is absent or cannot be
// opened gives an empty string, so the caller's comparison is what fails.
std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The only control byte the program may write is the line end.
void expectNoControlBytes(const std::string& out, const char* name) {
  // The cast matters where char is signed: the bytes of the UTF-8 glyphs are 80h and above and
  // would otherwise be negative, and so count as below 20h.
  for (const char c : out) {
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << name;
  }
}

// Fixture buses need a private mount namespace. CI runs as root and must get one.
bool haveMountNamespace() {
  // The static keeps the answer of the first probe, so unshare is tried once per test process
  // however many tests ask.
  static const bool have = [] {
    TempDir cwd;
    return runProcess({"unshare", "--mount", "true"}, cwd.path()).exitCode == 0;
  }();
  return have;
}

// This is a macro because FAIL and GTEST_SKIP return from the function they stand in: inside a
// helper function they would leave the helper and the test would run on. The do-while makes it one
// statement that takes a semicolon.
#define REQUIRE_MOUNT_NAMESPACE()                                           \
  do {                                                                      \
    if (!haveMountNamespace()) {                                            \
      if (std::getenv("CI") != nullptr) {                                   \
        FAIL() << "unshare --mount is not available, and CI must run this"; \
      }                                                                     \
      GTEST_SKIP() << "unshare --mount needs root";                         \
    }                                                                       \
  } while (false)

// The program with `root` bind-mounted over /sys/bus/pci/devices, run in `cwd`.
std::vector<std::string> onBus(const std::filesystem::path& root,
                               const std::string& binary = kBinary) {
  // The paths go in as $1 and $2, so the shell does not split or interpret them; the second "sh"
  // only fills $0. The && keeps a failed mount from running the program on the machine's real bus,
  // and exec keeps the process id, which the tests that send signals rely on.
  return {"unshare",
          "--mount",
          "sh",
          "-c",
          R"(mount --bind "$1" /sys/bus/pci/devices && exec "$2")",
          "sh",
          root.string(),
          binary};
}

TEST(EndToEndTest, ReportsThisMachinesFirstEthernetFunction) {
  // What sysfs itself says, read through its own vendor and device files.
  struct Seen {
    // The search order is by domain first, then bus, device and function, compared as numbers. The
    // domain decides which adapter comes first but does not appear in the report.
    unsigned domain, bus, device, function;
    std::string path;
    bool operator<(const Seen& o) const {
      return std::tie(domain, bus, device, function) <
             std::tie(o.domain, o.bus, o.device, o.function);
    }
  };
  std::vector<Seen> ethernet;
  std::error_code ec;
  // With the error_code the iterator starts out empty where the directory cannot be opened,
  // instead of throwing out of the test.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/pci/devices", ec)) {
    Seen s{0, 0, 0, 0, entry.path().string()};
    const std::string name = entry.path().filename().string();
    // A name such as 0000:00:1c.0 has to yield all four hexadecimal fields. The class text is
    // compared whole, with its line end, so a network function of another subclass, such as
    // 0x028000, does not count.
    if (std::sscanf(name.c_str(), "%x:%x:%x.%x", &s.domain, &s.bus, &s.device, &s.function) == 4 &&
        readText(entry.path() / "class") == "0x020000\n") {
      ethernet.push_back(s);
    }
  }
  TempDir cwd;
  // No database is written in this branch: the run ends before it would need one.
  if (ethernet.empty()) {
    const ProcessResult r = runProcess({kBinary}, cwd.path());
    EXPECT_EQ(r.out, kMissing + "Error reading PCI class code: 86 = device not found \n");
    EXPECT_EQ(r.exitCode, 1);
    return;
  }
  const Seen first = *std::min_element(ethernet.begin(), ethernet.end());
  // "0x1af4\n" -> "1af4", and its hexText form for the report.
  const std::string vendor = readText(first.path + "/vendor").substr(2, 4);
  const std::string device = readText(first.path + "/device").substr(2, 4);
  // The report drops leading zeros and uses capitals: "0e11" becomes "E11" and "1af4" becomes
  // "1AF4".
  const auto shown = [](const std::string& digits) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%X",
                  static_cast<unsigned>(std::stoul(digits, nullptr, 16)));
    return std::string(buffer);
  };
  // The database is made from the adapter's own IDs, so the test expects both names whatever
  // adapter the machine has. A device line repeats the vendor's four digits before the device's
  // four.
  writeFile(cwd.path() / "pci.dbn",
            "v " + vendor + " The Vendor\r\nd " + vendor + device + " The Device\r\n");
  const ProcessResult r = runProcess({kBinary}, cwd.path());
  EXPECT_EQ(r.out, locationReport(first.bus, first.device, first.function) +
                       "PCI vendor: " + shown(vendor) +
                       " = The Vendor\nPCI device: " + shown(device) + " = The Device\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(EndToEndTest, AnUnprivilegedUserGetsTheSameReport) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "running unprivileged already";
  }
  TempDir cwd;
  // Without an option argument this replaces the mode, here by 0755: the other user has to enter
  // the folder and find pci.dbn in it.
  std::filesystem::permissions(
      cwd.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec);
  writeFile(cwd.path() / "pci.dbn",
            "v 1af4 Red Hat, Inc.\r\nd 1af41041 Virtio 1.0 network device\r\n");
  // A copy of the program the other user can reach, wherever the build folder lies.
  const auto program = cwd.path() / "tovrime";
  std::filesystem::copy_file(kBinary, program);
  std::filesystem::permissions(
      program, std::filesystem::perms::others_exec | std::filesystem::perms::others_read,
      std::filesystem::perm_options::add);
  // The reference run uses the same copy in the same folder, so the user is the one thing that
  // differs between the two runs.
  const ProcessResult root = runProcess({program.string()}, cwd.path());
  // sysfs shows other users only the first 64 bytes of configuration space: enough.
  const ProcessResult nobody =
      runProcess({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program.string()},
                 cwd.path());
  // Two runs that both printed nothing would also compare equal; this rules that out.
  EXPECT_FALSE(root.out.empty());
  EXPECT_EQ(nobody.out, root.out) << nobody.err;
  EXPECT_EQ(nobody.exitCode, root.exitCode);
}

// Every case has a database in the current directory: this build also looks in the install
// prefix, which may hold one. No database at all is a case of the build whose installed database
// is a fixture (TheCurrentDirectoryComesFirstThenTheInstalledDatabase).
TEST(EndToEndTest, ReportsFixtureBusesAndDatabases) {
  REQUIRE_MOUNT_NAMESPACE();
  const std::string realtek = "v 10ec Realtek\r\nd 10ec8168 RTL8111/8168 PCI Express Gigabit\r\n";
  struct Case {
    const char* name;
    std::vector<FixtureFunction> functions;
    const char* databaseName;
    std::string database;
    std::string out;
    // 0 for a whole report, 1 when the run ends before the location is shown, and 2 when the
    // location is shown but the database then fails.
    int exitCode;
  };
  // Two functions of other classes come first, so the search has to pass over them and go on to
  // bus 3. A function without a classText of its own is an Ethernet one.
  const std::vector<FixtureFunction> realtekBus = {
      {.name = "0000:00:00.0", .classText = "0x060000\n", .vendorId = 0x8086, .deviceId = 1},
      {.name = "0000:00:1c.0", .classText = "0x060400\n", .vendorId = 0x8086, .deviceId = 2},
      {.name = "0000:03:00.0", .vendorId = 0x10EC, .deviceId = 0x8168}};
  const std::string realtekReport = locationReport(3, 0, 0) +
                                    "PCI vendor: 10EC = Realtek\n"
                                    "PCI device: 8168 = RTL8111/8168 PCI Express Gigabit\n";
  // "PCI device: 8168 = " takes 19 columns and leaves 61 of 80, so a name of 62 characters starts
  // on the next row. In the last case 0x0001 + 0xFFFF is 0x10000, which is 0 in 16 bits, and bus,
  // device and function are 0 as well; that sum counts as no adapter, and no class-code row
  // follows. A configuration space of two bytes still holds the vendor ID, so the failure there is
  // the device ID's.
  const std::vector<Case> cases = {
      {"Ethernet on a higher bus, after a bridge", realtekBus, "pci.dbn", realtek, realtekReport,
       0},
      {"a database copied from DOS media", realtekBus, "PCI.DBN", realtek, realtekReport, 0},
      {"a database with LF line ends", realtekBus, "pci.dbn",
       "v 10ec Realtek\nd 10ec8168 RTL8111/8168 PCI Express Gigabit\n", realtekReport, 0},
      {"a long name starts on its own row and glyphs stand for control bytes", realtekBus,
       "pci.dbn", "v 10ec Realtek\x01\x0e\r\nd 10ec8168 " + std::string(62, 'N') + "\r\n",
       locationReport(3, 0, 0) +
           "PCI vendor: 10EC = Realtek\u263A\u266B\n"
           "PCI device: 8168 = \n" +
           std::string(62, 'N') + "\n",
       0},
      {"a database that is too long a line", realtekBus, "pci.dbn", std::string(40000, 'x'),
       locationReport(3, 0, 0) + "\nError 15 at pgm-ctr: 330\n", 2},
      {"no Ethernet function",
       {{.name = "0000:00:00.0", .classText = "0x060000\n", .vendorId = 0x8086, .deviceId = 1},
        {.name = "0000:00:14.3", .classText = "0x028000\n", .vendorId = 0x8086, .deviceId = 2}},
       "pci.dbn",
       realtek,
       kMissing + "Error reading PCI class code: 86 = device not found \n",
       1},
      {"config space that cannot be read",
       {{.name = "0000:00:03.0", .vendorId = 0x1AF4, .deviceId = 0x1041, .configSize = -1}},
       "pci.dbn",
       realtek,
       "Error reading vendor ID\n",
       1},
      {"config space of two bytes",
       {{.name = "0000:00:03.0", .vendorId = 0x1AF4, .deviceId = 0x1041, .configSize = 2}},
       "pci.dbn",
       realtek,
       "Error reading device ID\n",
       1},
      {"IDs and location that sum to zero",
       {{.name = "0000:00:00.0", .vendorId = 0x0001, .deviceId = 0xFFFF}},
       "pci.dbn",
       realtek,
       kMissing,
       1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::makeSysfsTree(dir.path() / "devices", c.functions);
    // The program runs in a folder of its own beside the fixture bus, so the database is the one
    // entry its current directory holds.
    std::filesystem::create_directory(dir.path() / "cwd");
    writeFile(dir.path() / "cwd" / c.databaseName, c.database);
    const ProcessResult r = runProcess(onBus(dir.path() / "devices"), dir.path() / "cwd");
    EXPECT_EQ(r.out, c.out) << c.name << "\n" << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    expectNoControlBytes(r.out, c.name);
  }
}

TEST(EndToEndTest, AHostWithoutPciSaysSoInOneLine) {
  REQUIRE_MOUNT_NAMESPACE();
  TempDir cwd;
  // Neither sysfs nor /proc shows a bus.
  const ProcessResult r = runProcess(
      {"unshare", "--mount", "sh", "-c",
       "mount -t tmpfs none /sys/bus/pci && mount -t tmpfs none /proc/bus && exec \"$1\"", "sh",
       kBinary},
      cwd.path());
  // There was no bus to search, so no class-code row follows on standard output; the reasons, one
  // for each place tried, go to standard error.
  EXPECT_EQ(r.out, kMissing) << r.err;
  EXPECT_EQ(r.err,
            "tovrime: cannot read the PCI bus from /sys/bus/pci/devices (No such file or "
            "directory) or /proc/bus/pci (No such file or directory): sysfs must be mounted on "
            "/sys, or proc on /proc\n");
  EXPECT_EQ(r.exitCode, 1);
}

// The program with sysfs hidden, and `proc` (empty: this machine's own) over /proc/bus/pci.
std::vector<std::string> withoutSysfs(const std::string& proc) {
  // An empty argument skips the bind mount and leaves /proc/bus/pci as it is. The braces keep that
  // choice together, so the program starts only if sysfs was hidden and the mount, where one is
  // wanted, succeeded; otherwise it could read sysfs and the test would prove nothing.
  return {
      "unshare",
      "--mount",
      "sh",
      "-c",
      R"(mount -t tmpfs none /sys/bus/pci && { [ -z "$1" ] || mount --bind "$1" /proc/bus/pci; } &&
             exec "$2")",
      "sh",
      proc,
      kBinary};
}

TEST(EndToEndTest, WithoutSysfsTheBusIsReadFromProc) {
  REQUIRE_MOUNT_NAMESPACE();
  TempDir dir;
  // A bridge and a display controller before the adapter, listed out of order, with the
  // kernel's summary file beside them.
  test::makeProcTree(dir.path() / "proc",
                     {{.path = "03/00.0", .vendorId = 0x10EC, .deviceId = 0x8168},
                      {.path = "00/1c.0", .classCode = 0x060400, .vendorId = 0x8086},
                      {.path = "00/02.0", .classCode = 0x030000, .vendorId = 0x8086},
                      {.path = "0001:00/00.0", .vendorId = 0x8086, .deviceId = 0x10D3}});
  std::filesystem::create_directory(dir.path() / "cwd");
  writeFile(dir.path() / "cwd" / "pci.dbn",
            "v 10ec Realtek\r\nd 10ec8168 RTL8111/8168 PCI Express Gigabit\r\n");
  const ProcessResult r =
      runProcess(withoutSysfs((dir.path() / "proc").string()), dir.path() / "cwd");
  // Domain goes before bus: 0001:00/00.0 is an adapter too, and its bus number 0 is lower than 3,
  // yet the one in domain 0 is reported.
  EXPECT_EQ(r.out, locationReport(3, 0, 0) +
                       "PCI vendor: 10EC = Realtek\n"
                       "PCI device: 8168 = RTL8111/8168 PCI Express Gigabit\n")
      << r.err;
  EXPECT_EQ(r.exitCode, 0);
}

TEST(EndToEndTest, ThisMachinesBusReadsTheSameFromProcAsFromSysfs) {
  REQUIRE_MOUNT_NAMESPACE();
  if (!std::filesystem::is_directory("/proc/bus/pci")) {
    GTEST_SKIP() << "this kernel shows no /proc/bus/pci";
  }
  TempDir cwd;
  // The database need not name this machine's adapter: both runs read the same file, and only
  // their agreement is checked.
  writeFile(cwd.path() / "pci.dbn", "v 1af4 Red Hat, Inc.\r\nv 8086 Intel Corporation\r\n");
  const ProcessResult sysfs = runProcess({kBinary}, cwd.path());
  const ProcessResult proc = runProcess(withoutSysfs(""), cwd.path());
  EXPECT_FALSE(sysfs.out.empty());
  EXPECT_EQ(proc.out, sysfs.out) << proc.err;
  EXPECT_EQ(proc.exitCode, sysfs.exitCode);
}

// Reads the child's output until `what` has come.
std::string readUntil(const test::ChildProcess& child, std::string_view what) {
  // The result may run past the text waited for, since a read takes whatever has come, so callers
  // put it in front of what finishProcess returns. The search covers all of out because the text
  // may be split between two reads. The loop also ends at end of file or on a read error, so a
  // caller cannot assume that the text was found.
  std::string out;
  while (out.find(what) == std::string::npos) {
    char buffer[256];
    const ssize_t n = ::read(child.out, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

TEST(EndToEndTest, CtrlCDuringTheScanEndsTheRunAsInterrupted) {
  REQUIRE_MOUNT_NAMESPACE();
  TempDir dir;
  test::makeSysfsTree(dir.path() / "devices",
                      {{.name = "0000:00:03.0", .vendorId = 0x1AF4, .deviceId = 0x1041}});
  // A FIFO as the database: the scan waits in read() until the test says more.
  const auto fifo = dir.path() / "pci.dbn";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading and writing does not wait for a reader. It also keeps a writer
  // present, so the scan sees no end of file until the test closes this descriptor.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // Just the vendor's line: the device is still to be found, so the scan has a reason to go on
  // reading.
  const std::string first = "v 1af4 Red Hat, Inc.\r\n";
  ASSERT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));

  const test::ChildProcess child = test::startProcess(onBus(dir.path() / "devices"), dir.path());
  // Wait until the location report is out, so the scan is under way.
  const std::string out = readUntil(child, "Function:");
  ASSERT_NE(out.find("Function:"), std::string::npos);
  // The location row comes out before the database is read; the pause gives the program time to
  // get from there into its read.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // unshare and sh exec the program in place: the child is the program itself by now.
  ASSERT_EQ(::kill(child.pid, SIGINT), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // This completes the device's line. A program that had ignored the signal would now find both
  // names and print them, and the comparison of the output below would fail.
  const std::string more = "d 1af41041 Virtio network device\r\n";
  ASSERT_EQ(::write(writer, more.data(), more.size()), static_cast<ssize_t>(more.size()));
  ::close(writer);

  const ProcessResult r = test::finishProcess(child);
  EXPECT_EQ(out + r.out, locationReport(0, 3, 0));
  // The program has to die by the signal itself and not exit with a code, so that its parent can
  // see the interruption. A shell shows such an end as 128 + 2 = 130, the number the help text
  // gives for Ctrl+C.
  EXPECT_EQ(r.termSignal, SIGINT) << "exit " << r.exitCode;
}

TEST(EndToEndTest, AFifoDatabaseWaitsForItsWriterAndCtrlCEndsTheWait) {
  REQUIRE_MOUNT_NAMESPACE();
  TempDir dir;
  test::makeSysfsTree(dir.path() / "devices",
                      {{.name = "0000:00:03.0", .vendorId = 0x1AF4, .deviceId = 0x1041}});
  const auto fifo = dir.path() / "pci.dbn";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // Fed late: `mkfifo pci.dbn; zcat pci.dbn.gz > pci.dbn & tovrime`.
  const test::ChildProcess fed = test::startProcess(onBus(dir.path() / "devices"), dir.path());
  std::string out = readUntil(fed, "Function:");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  {
    // An open for writing alone waits for a reader, and the program's open waits for a writer: the
    // two release each other here.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string db = "v 1af4 Red Hat, Inc.\r\nd 1af41041 Virtio 1.0 network device\r\n";
    ASSERT_EQ(::write(writer, db.data(), db.size()), static_cast<ssize_t>(db.size()));
    ::close(writer);
  }
  const ProcessResult r = test::finishProcess(fed);
  EXPECT_EQ(out + r.out, locationReport(0, 3, 0) +
                             "PCI vendor: 1AF4 = Red Hat, Inc.\n"
                             "PCI device: 1041 = Virtio 1.0 network device\n");
  EXPECT_EQ(r.exitCode, 0);

  // Never fed: the open waits until Ctrl+C, which ends the run as interrupted at once.
  const test::ChildProcess waiting = test::startProcess(onBus(dir.path() / "devices"), dir.path());
  out = readUntil(waiting, "Function:");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The clock starts before the signal is sent, so the measured time covers the whole way from
  // Ctrl+C to the end of the process.
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(waiting.pid, SIGINT), 0);
  // A program that goes on waiting is ended after 5 s, and the test fails on its signal.
  std::atomic<bool> ended = false;
  std::thread watchdog([&] {
    // 50 steps of 100 ms make the 5 s. Waiting in short steps lets the watchdog leave soon after
    // the program has ended, instead of holding up the join for the full time.
    for (int i = 0; i < 50 && !ended; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
      ::kill(waiting.pid, SIGKILL);
    }
  });
  const ProcessResult stopped = test::finishProcess(waiting);
  ended = true;
  watchdog.join();
  const auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_EQ(out + stopped.out, locationReport(0, 3, 0));
  EXPECT_EQ(stopped.termSignal, SIGINT) << "exit " << stopped.exitCode;
  // Well below the watchdog's 5 s, so an end by the signal cannot be confused with one that the
  // watchdog forced.
  EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(EndToEndTest, TheCurrentDirectoryComesFirstThenTheInstalledDatabase) {
  REQUIRE_MOUNT_NAMESPACE();
  namespace fs = std::filesystem;
  // A build of the program whose installed database lies in the build folder.
  const fs::path installed = fs::path(TOVRIME_FIXTURE_INSTALL) / "share" / "tovrime" / "pci.dbn";
  const std::string installedDir = installed.parent_path().string();
  const std::string report = locationReport(0, 3, 0);
  struct Case {
    const char* name;
    void (*make)(const fs::path& cwd);
    bool installed;
    std::string out;
    std::string err;
    int exitCode;
  };
  // Any entry named pci.dbn, or a case variant of it, settles the search even when it cannot be
  // opened; the installed database is used only when the current directory has no such entry. The
  // two are not merged either: with "v 8086 Here" alone the device name stays empty, although the
  // installed file has a name for 100E, and a missing name is no error.
  const std::vector<Case> cases = {
      {"the current directory wins",
       [](const fs::path& cwd) { writeFile(cwd / "pci.dbn", "v 8086 Here\r\n"); }, true,
       report + "PCI vendor: 8086 = Here\nPCI device: 100E = \n", "", 0},
      {"a letter-case variant wins",
       [](const fs::path& cwd) { writeFile(cwd / "PCI.DBN", "v 8086 Upper\r\n"); }, true,
       report + "PCI vendor: 8086 = Upper\nPCI device: 100E = \n", "", 0},
      {"a directory named pci.dbn is reported, not passed over",
       [](const fs::path& cwd) { fs::create_directory(cwd / "pci.dbn"); }, true,
       report + "\nError 70 at pgm-ctr: 310\n", "tovrime: cannot open pci.dbn: Is a directory\n",
       2},
      {"a dangling link named pci.dbn is reported, not passed over",
       [](const fs::path& cwd) { fs::create_symlink("gone", cwd / "pci.dbn"); }, true,
       report + "\nError 53 at pgm-ctr: 310\n",
       "tovrime: cannot open pci.dbn: No such file or directory\n", 2},
      {"the installed database when the directory has none", [](const fs::path&) {}, true,
       report + "PCI vendor: 8086 = Intel Corporation\nPCI device: 100E = 82540EM\n", "", 0},
      {"neither", [](const fs::path&) {}, false, report + "\nError 53 at pgm-ctr: 310\n",
       "tovrime: cannot open pci.dbn: No such file or directory (looked in the current "
       "directory and " +
           installedDir + ")\n",
       2},
      {"a line too long",
       [](const fs::path& cwd) { writeFile(cwd / "pci.dbn", std::string(40000, 'x')); }, true,
       report + "\nError 15 at pgm-ctr: 330\n",
       "tovrime: pci.dbn: a line is longer than 32750 bytes\n", 2},
  };
  for (const Case& c : cases) {
    // The installed folder lies at a fixed path that all the cases share, so each case starts by
    // clearing what the case before it, or a run that was cut off, left there. For "neither" it
    // stays absent.
    fs::remove_all(installed.parent_path());
    if (c.installed) {
      fs::create_directories(installed.parent_path());
      writeFile(installed, "v 8086 Intel Corporation\r\nd 8086100e 82540EM\r\n");
    }
    TempDir dir;
    test::makeSysfsTree(dir.path() / "devices",
                        {{.name = "0000:00:03.0", .vendorId = 0x8086, .deviceId = 0x100E}});
    fs::create_directory(dir.path() / "cwd");
    c.make(dir.path() / "cwd");
    const ProcessResult r = runProcess(
        onBus(dir.path() / "devices", TOVRIME_FIXTURE_INSTALLED_BINARY), dir.path() / "cwd");
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
  }
  // Leaves the build's install folder without a database, so no later run of this binary finds
  // one.
  fs::remove_all(installed.parent_path());
}

// Everything under `dir` open to every user, for runs as another user than root.
void openToEveryone(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  // The iterator below visits what is inside dir but not dir itself, so its own mode is changed
  // here. The add option keeps the owner's bits as they are.
  fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // A directory needs the execute bit to be entered and the read bit to be listed; a plain file
    // needs read alone.
    fs::permissions(
        e.path(),
        e.is_directory() ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_read,
        fs::perm_options::add);
  }
}

// The program as user 65534, from a copy that user can reach, in a private mount namespace
// where `mounts` has run first.
std::vector<std::string> asNobody(const std::filesystem::path& copyDir, const std::string& mounts) {
  // The copy overwrites one from an earlier call and gets its execute bit here, since it may be
  // made after openToEveryone has gone over the folder.
  const auto program = copyDir / "tovrime";
  std::filesystem::copy_file(kBinary, program, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(program, std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  // The mounts need root, so they run before setpriv gives up the user and the groups. Their text
  // is pasted into the script and parsed by the shell, so the caller has to quote its paths; the
  // program's path goes in as $0 and needs no such care. The exec is reached only if the mounts
  // succeeded.
  return {"unshare",
          "--mount",
          "sh",
          "-c",
          mounts + " && exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\"",
          program.string()};
}

TEST(EndToEndTest, AClassCodeThatCannotBeReadFailsTheSearchWhereItIs) {
  REQUIRE_MOUNT_NAMESPACE();
  // Root is needed for the mounts and the change of user, but the program itself cannot run as
  // root here: root reads files whatever their mode, and the unreadable entries would open.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to take another user's part";
  }
  namespace fs = std::filesystem;
  // The 136 stands where an ended search shows 86: a class code that could not be read is not the
  // same as no adapter found.
  const std::string failed = kMissing + "Error reading PCI class code:  136 \n";
  const std::string realtek = "v 10ec Realtek\r\nd 10ec8168 RTL8111/8168\r\n";
  const std::string realtekReport = "PCI vendor: 10EC = Realtek\nPCI device: 8168 = RTL8111/8168\n";
  struct Case {
    const char* name;
    bool proc;               // else sysfs
    const char* unreadable;  // mode 0000 (a class file) or 0311 (a /proc bus directory)
    std::string out;
    std::string err;  // DIR stands for the fixture's root
    int exitCode;
  };
  // The search stops at the first function whose class it cannot read and does not skip to an
  // adapter behind it: with 03.0 unreadable, the adapter at 05.0 goes unreported. With 06.0
  // unreadable the search has already ended at 05.0, so the report is whole and nothing is said
  // about 06.0.
  const std::vector<Case> cases = {
      {"sysfs: an unreadable class file before the adapters", false, "0000:00:03.0/class", failed,
       "tovrime: cannot read the class code of 0000:00:03.0 (/sys/bus/pci/devices/0000:00:03.0/"
       "class): Permission denied\n",
       1},
      {"sysfs: an unreadable class file after the adapter", false, "0000:00:06.0/class",
       locationReport(0, 5, 0) + realtekReport, "", 0},
      {"proc: a bus directory that can be searched but not listed", true, "01", failed,
       "tovrime: cannot list the functions of bus 0000:01 (/proc/bus/pci/01): Permission "
       "denied\n",
       1},
      {"proc: an unreadable function file", true, "00/03.0", failed,
       "tovrime: cannot read the class code of 0000:00:03.0 (/proc/bus/pci/00/03.0): Permission "
       "denied\n",
       1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto bus = dir.path() / "bus";
    if (c.proc) {
      test::makeProcTree(bus, {{.path = "00/00.0", .classCode = 0x060000},
                               {.path = "00/03.0", .classCode = 0x030000},
                               {.path = "01/00.0", .vendorId = 0x8086, .deviceId = 0x10D3},
                               {.path = "02/00.0", .vendorId = 0x10EC, .deviceId = 0x8168}});
    } else {
      test::makeSysfsTree(bus, {{.name = "0000:00:00.0", .classText = "0x060000\n"},
                                {.name = "0000:00:03.0", .classText = "0x030000\n"},
                                {.name = "0000:00:05.0", .vendorId = 0x10EC, .deviceId = 0x8168},
                                {.name = "0000:00:06.0", .vendorId = 0x8086, .deviceId = 0x100E}});
    }
    fs::create_directory(dir.path() / "cwd");
    writeFile(dir.path() / "cwd" / "pci.dbn", realtek);
    // This has to come before the one entry is closed off, as it would open that entry again.
    openToEveryone(dir.path());
    const bool busDirectory = c.proc && std::string_view(c.unreadable) == "01";
    // User 65534 falls under the last digit. For the bus directory 0311 leaves it the execute bit
    // alone, so names inside can be opened but not listed; a file gets mode 0.
    fs::permissions(bus / c.unreadable, static_cast<fs::perms>(busDirectory ? 0311 : 0));
    const std::string mounts = c.proc
                                   ? "mount -t tmpfs none /sys/bus/pci && mount --bind \"" +
                                         bus.string() + "\" /proc/bus/pci"
                                   : "mount --bind \"" + bus.string() + "\" /sys/bus/pci/devices";
    const ProcessResult r = runProcess(asNobody(dir.path(), mounts), dir.path() / "cwd");
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
  }
}

TEST(EndToEndTest, AClosedStandardOutputIsReportedAndFails) {
  TempDir cwd;
  writeFile(cwd.path() / "pci.dbn", "v 8086 Intel Corporation\r\n");
  // /dev/full accepts an open and fails writes with "no space left", so the error comes from the
  // output and not from the search or the database. It has an exit code of its own, 3, apart from
  // the 1 and 2 of those failures.
  const ProcessResult full =
      runProcess({"sh", "-c", "exec \"$1\" >/dev/full", "sh", kBinary}, cwd.path());
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(full.err,
            "tovrime: cannot write the report to standard output: No space left on device\n");
  EXPECT_EQ(full.exitCode, 3);
}

// Arguments answer without a report: the usage or the version on standard output, or one line
// on standard error for anything else.
TEST(EndToEndTest, AnswersHelpVersionAndWrongArgumentsWithoutAReport) {
  TempDir cwd;
  writeFile(cwd.path() / "pci.dbn", "v 8086 Intel Corporation\r\n");
  // The help text names the installed database's path, and for this build the test knows that
  // path.
  const std::string binary = TOVRIME_FIXTURE_INSTALLED_BINARY;
  const ProcessResult help = runProcess({binary, "--help"}, cwd.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: tovrime [--help | --version]\n")) << help.out;
  for (const std::string& said :
       {std::string("020000h"), std::string(TOVRIME_FIXTURE_INSTALL) + "/share/tovrime/pci.dbn",
        std::string("pci.dbn in the current directory"), std::string("130 Ctrl+C"),
        std::string("64 a wrong argument"), std::string("tovrime(1)")}) {
    EXPECT_NE(help.out.find(said), std::string::npos) << said << " not in\n" << help.out;
  }

  // The tail that every refusal shares, beginning with the quote that closes the argument's text.
  const std::string wrong = "'; try 'tovrime --help'\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int exitCode;
  };
  // The first argument decides: "--help" before "--bogus" prints the usage, and the other way
  // round is refused with 64. An empty argument is still an argument, so it is refused with
  // nothing between the quotes and does not start a report.
  const std::vector<Case> cases = {
      {{"-h"}, help.out, "", 0},
      {{"--version"}, "tovrime " TOVRIME_VERSION "\n", "", 0},
      {{"--help", "--bogus"}, help.out, "", 0},
      {{"--bogus", "--help"}, "", "tovrime: unknown argument '--bogus" + wrong, 64},
      {{"--hepl"}, "", "tovrime: unknown argument '--hepl" + wrong, 64},
      {{"-v"}, "", "tovrime: unknown argument '-v" + wrong, 64},
      {{"--"}, "", "tovrime: unknown argument '--" + wrong, 64},
      {{"eth0"}, "", "tovrime: unknown argument 'eth0" + wrong, 64},
      {{""}, "", "tovrime: unknown argument '" + wrong, 64},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult r = runProcess(argv, cwd.path());
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
  }
}

}  // namespace
}  // namespace tovrime

namespace tovrime {
namespace {

const std::string kMkdb = TOVRIME_MKDB_BINARY;
const std::string kFixtureIds = std::string(TOVRIME_FIXTURES) + "/pci.ids";

TEST(MkdbEndToEndTest, AnswersHelpVersionAndWrongUse) {
  TempDir cwd;
  const ProcessResult help = runProcess({kMkdb, "--help"}, cwd.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: tovrime-mkdb [-o FILE] [PCI.IDS]\n")) << help.out;
  const ProcessResult version = runProcess({kMkdb, "--version"}, cwd.path());
  EXPECT_EQ(version.out, "tovrime-mkdb " TOVRIME_VERSION "\n");

  struct Case {
    std::vector<std::string> args;
    std::string err;
    int exitCode;
  };
  // Wrong use exits with 2 and points to the help; a file that cannot be used exits with 1 and
  // gives the system's reason. The folder "." can be opened, so its failure is reported as one of
  // reading.
  const std::vector<Case> cases = {
      {{"-x"}, "tovrime-mkdb: unknown option '-x'\nTry 'tovrime-mkdb --help'.\n", 2},
      {{"-o"}, "tovrime-mkdb: option '-o' needs a file name\nTry 'tovrime-mkdb --help'.\n", 2},
      {{"a", "b"}, "tovrime-mkdb: one pci.ids at a time\nTry 'tovrime-mkdb --help'.\n", 2},
      {{"absent.ids"}, "tovrime-mkdb: cannot open absent.ids: No such file or directory\n", 1},
      {{"."}, "tovrime-mkdb: cannot read .: Is a directory\n", 1},
      {{"-o", "no/such/dir/pci.dbn", kFixtureIds},
       "tovrime-mkdb: cannot create a file beside no/such/dir/pci.dbn: No such file or "
       "directory\n",
       1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{kMkdb};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult r = runProcess(argv, cwd.path());
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  // The cases all ran in this one folder, so a single look at the end covers a file left by any of
  // them.
  EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << "nothing left behind";
}

// Without an input argument the first default path that exists is read: a build whose defaults
// lie in the build folder, with either, both or neither present.
TEST(MkdbEndToEndTest, WithoutAnInputTheFirstDefaultThatExistsIsRead) {
  namespace fs = std::filesystem;
  const fs::path defaults = TOVRIME_MKDB_DEFAULTS;
  const fs::path first = defaults / "misc" / "pci.ids";
  const fs::path second = defaults / "hwdata" / "pci.ids";
  TempDir cwd;
  writeFile(cwd.path() / "first.ids", "8086  Intel Corporation\n\t100e  82540EM\n");
  writeFile(cwd.path() / "second.ids", "10ec  Realtek Semiconductor Co., Ltd.\n");
  // The expected outputs come from naming the same two files outright, so the cases below test the
  // choice of the input and not the conversion.
  const std::string fromFirst = runProcess({kMkdb, "first.ids"}, cwd.path()).out;
  const std::string fromSecond = runProcess({kMkdb, "second.ids"}, cwd.path()).out;
  // Makes sure that the two references are real databases and differ; with equal or empty ones the
  // cases could not tell which file was read.
  ASSERT_TRUE(fromFirst.starts_with("v 8086 Intel Corporation\r\n")) << fromFirst;
  ASSERT_TRUE(fromSecond.starts_with("v 10ec Realtek")) << fromSecond;

  struct Case {
    const char* name;
    bool haveFirst;
    bool haveSecond;
    std::string out;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"both: the first", true, true, fromFirst, 0},
      {"the first only", true, false, fromFirst, 0},
      {"the second only", false, true, fromSecond, 0},
      {"neither", false, false, "", 1},
  };
  for (const Case& c : cases) {
    // The folder is rebuilt for each case, and both parent directories exist in all of them, so
    // what changes between the cases is the presence of the files alone.
    fs::remove_all(defaults);
    fs::create_directories(first.parent_path());
    fs::create_directories(second.parent_path());
    if (c.haveFirst) {
      fs::copy_file(cwd.path() / "first.ids", first);
    }
    if (c.haveSecond) {
      fs::copy_file(cwd.path() / "second.ids", second);
    }
    const ProcessResult r = runProcess({TOVRIME_MKDB_FIXTURE_DEFAULTS_BINARY}, cwd.path());
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    if (c.exitCode != 0) {
      EXPECT_EQ(r.err, "tovrime-mkdb: no pci.ids at " + first.string() + " or " + second.string() +
                           "; install Debian's pci.ids package or name the file\n")
          << c.name;
    }
  }
  fs::remove_all(defaults);
}

TEST(MkdbEndToEndTest, WritesTheSameDatabaseToAFileOrStandardOutput) {
  TempDir cwd;
  // An existing database, so that the run has to replace a file and not just create one.
  writeFile(cwd.path() / "pci.dbn", "old database\r\n");
  const ProcessResult toFile = runProcess({kMkdb, "-o", "pci.dbn", kFixtureIds}, cwd.path());
  EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  // Only the end is compared, because warnings about single lines come before the summary.
  EXPECT_TRUE(toFile.err.ends_with(
      "tovrime-mkdb: 9 vendors, 14 devices, 1 characters replaced, 4 malformed lines skipped\n"))
      << toFile.err;
  EXPECT_NE(toFile.err.find(kFixtureIds + ":31: expected four hexadecimal digits; line skipped\n"),
            std::string::npos)
      << toFile.err;
  const ProcessResult toStdout = runProcess({kMkdb, kFixtureIds}, cwd.path());
  EXPECT_EQ(toStdout.exitCode, 0);
  // Read back as bytes and compared with standard output, so the two ways of writing cannot
  // differ, not even in their line ends.
  const std::string written = readText(cwd.path() / "pci.dbn");
  EXPECT_EQ(written, toStdout.out);
  EXPECT_TRUE(written.starts_with("v 0e11 Example Systems\r\nd 0e11ae32 Fast Adapter 10/1001\r\n"));
  // Only the database itself is left, readable by everyone.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(cwd.path())) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"pci.dbn"});
  // An others_read bit that is absent leaves the masked value at none.
  EXPECT_NE(std::filesystem::status(cwd.path() / "pci.dbn").permissions() &
                std::filesystem::perms::others_read,
            std::filesystem::perms::none);

  // A run that cannot finish leaves the database it would have replaced.
  const ProcessResult failed = runProcess({kMkdb, "-o", "pci.dbn", "."}, cwd.path());
  EXPECT_EQ(failed.exitCode, 1);
  // The same bytes as after the first run: neither emptied nor partly overwritten.
  EXPECT_EQ(readText(cwd.path() / "pci.dbn"), written);
}

TEST(MkdbEndToEndTest, DoubleDashEndsTheOptions) {
  TempDir cwd;
  const std::string fixture = readText(kFixtureIds);
  // Input files that carry the names of options: without the "--" the program would take them as
  // options and not open them.
  writeFile(cwd.path() / "-o", fixture);
  writeFile(cwd.path() / "--help", fixture);
  const ProcessResult reference = runProcess({kMkdb, kFixtureIds}, cwd.path());
  ASSERT_EQ(reference.exitCode, 0);
  const ProcessResult dashO = runProcess({kMkdb, "--", "-o"}, cwd.path());
  EXPECT_EQ(dashO.exitCode, 0) << dashO.err;
  EXPECT_EQ(dashO.out, reference.out);
  // An option before the "--" still works: the output goes to out.dbn and standard output stays
  // empty, while "--help" after it is the input file.
  const ProcessResult help = runProcess({kMkdb, "-o", "out.dbn", "--", "--help"}, cwd.path());
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(help.out, "");
  EXPECT_EQ(readText(cwd.path() / "out.dbn"), reference.out);
}

std::vector<std::string> directoryNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  // A directory is listed in no particular order; sorting lets callers compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

ProcessResult runUnderAddressLimit(int kib, const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd) {
  // The limit, in KiB, is set in the shell and inherited through exec, so the test process itself
  // stays unlimited. After the shift, "$@" is the program and its arguments, passed on unsplit.
  // Should ulimit fail, the && keeps the program from running without a limit.
  std::vector<std::string> argv = {"sh", "-c", "ulimit -v \"$1\" && shift && exec \"$@\"", "sh",
                                   std::to_string(kib)};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, cwd);
}

// The lowest limit, to 16 KiB, for which `holds` is true, given that it is false at `low`.
template <typename Holds>
int lowestLimitWhere(int low, Holds holds) {
  // Doubling finds a limit that works, and halving then narrows the gap, with holds false at low
  // and true at high. If the true threshold were 3000, starting at 256, the doubling would stop at
  // 4096 with low at 2048, and the halving would end at 3008. When holds is already true at the
  // first low, that value is returned at once.
  int high = low;
  while (!holds(high)) {
    low = high;
    high *= 2;
    if (high > (1 << 22)) {
      return -1;  // not even under 4 GiB
    }
  }
  while (high - low > 16) {
    // Rounding to a multiple of 16 keeps all probes on one grid. As long as low starts on it, a
    // gap above 16 is at least 32, so mid lies strictly between the two and the loop comes to an
    // end.
    const int mid = (low + high) / 2 / 16 * 16;
    (holds(mid) ? high : low) = mid;
  }
  return high;
}

// AddressSanitizer reserves terabytes of shadow memory and cannot start under ulimit -v.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIME_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro and Clang through __has_feature. If a compiler does
// both, the second definition equals the first, which the preprocessor accepts.
#define TOVRIME_UNDER_ADDRESS_SANITIZER 1
#endif

TEST(MkdbEndToEndTest, OutOfMemoryLeavesTheOldDatabaseAndNoTemporaryFile) {
#ifdef TOVRIME_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  if (std::getenv("TOVRIME_UNDER_EMULATION") != nullptr) {
    GTEST_SKIP() << "under qemu-user, ulimit -v bounds the emulator, not the program";
  }
  TempDir cwd;
  // An input large enough for the conversion to need memory beyond its start.
  std::string ids;
  for (int vendor = 0; vendor < 3000; ++vendor) {
    char line[96];
    // Four digits for each vendor, from 0000 to 0bb7, so each line is well-formed and no ID comes
    // twice.
    std::snprintf(line, sizeof line, "%04x  Vendor number %d with a long enough name\n", vendor,
                  vendor);
    ids += line;
  }
  writeFile(cwd.path() / "pci.ids", ids);
  // Made without a limit; a run under a limit that reports success has to give exactly these
  // bytes.
  const ProcessResult reference = runProcess({kMkdb, "pci.ids"}, cwd.path());
  ASSERT_EQ(reference.exitCode, 0);
  const std::vector<std::string> convert = {kMkdb, "-o", "pci.dbn", "pci.ids"};

  // How much address space a process needs before its first instruction depends on the kernel,
  // the loader and the sandbox: below that the kernel kills the exec itself with SIGSEGV, which
  // says nothing about the program. So first find where the kernel can start it at all, and
  // where it runs to the end.
  const auto kernelStartsIt = [&](int kib) {
    const ProcessResult r = runUnderAddressLimit(kib, {kMkdb, "--version"}, cwd.path());
    // Only a SIGSEGV without any output counts as the kernel's doing. Any other end, or a single
    // byte written, means that the program or its loader got to run.
    return r.termSignal != SIGSEGV || !r.out.empty() || !r.err.empty();
  };
  const auto runsToTheEnd = [&](int kib) {
    return runUnderAddressLimit(kib, convert, cwd.path()).exitCode == 0;
  };
  const int startFloor = lowestLimitWhere(256, kernelStartsIt);
  ASSERT_GT(startFloor, 0) << "the kernel cannot start the program under any limit";
  // The search starts from the lower bound just found, since below it the program does not start
  // and so cannot finish.
  const int wholeFloor = lowestLimitWhere(startFloor, runsToTheEnd);
  ASSERT_GT(wholeFloor, 0) << "no limit lets the program finish";

  // Every limit from there up either gives the whole database or fails cleanly. The window
  // where the temporary file exists and memory then runs out is only a few steps wide.
  int outOfMemory = 0;
  int whole = 0;
  // Steps of 16 KiB match the precision of the two searches. Going 64 KiB past the upper bound
  // adds a few limits at which the run should succeed, so both outcomes are seen.
  for (int kib = startFloor; kib <= wholeFloor + 64; kib += 16) {
    // The search takes it that one threshold divides the limits, but a start can still fail above
    // it; such a limit is passed over, because it says nothing about the program.
    if (!kernelStartsIt(kib)) {
      continue;
    }
    // Put back for each limit, as a run that succeeded has replaced it; otherwise a failed run
    // could not be seen to have left the old file alone.
    writeFile(cwd.path() / "pci.dbn", "old database\r\n");
    const ProcessResult r = runUnderAddressLimit(kib, convert, cwd.path());
    const std::string what = "ulimit -v " + std::to_string(kib) + ": " + r.err;
    EXPECT_EQ(r.termSignal, 0) << what;
    if (r.exitCode == 0) {
      ++whole;
      EXPECT_EQ(readText(cwd.path() / "pci.dbn"), reference.out) << what;
    } else {
      EXPECT_EQ(readText(cwd.path() / "pci.dbn"), "old database\r\n") << what;
      // A failure with another message, such as one from the loader, is allowed and not counted,
      // but it too has to keep the old database and leave no extra file.
      if (r.err == "tovrime-mkdb: out of memory\n") {
        EXPECT_EQ(r.exitCode, 1) << what;
        ++outOfMemory;
      }
    }
    // Checked after success and failure alike: a temporary file left by either would show as a
    // third name.
    EXPECT_EQ(directoryNames(cwd.path()), (std::vector<std::string>{"pci.dbn", "pci.ids"})) << what;
  }
  const std::string range =
      "limits from " + std::to_string(startFloor) + " to " + std::to_string(wholeFloor) + " KiB";
  // Without at least one run that really ran out of memory, the checks above would pass and prove
  // nothing.
  EXPECT_GT(outOfMemory, 0) << "no limit ran the program out of memory; " << range;
  EXPECT_GT(whole, 0) << range;
}

TEST(EndToEndTest, OutOfMemoryEndsTheRunCleanlyWithTheRowsPrintedSoFar) {
#ifdef TOVRIME_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  if (std::getenv("TOVRIME_UNDER_EMULATION") != nullptr) {
    GTEST_SKIP() << "under qemu-user, ulimit -v bounds the emulator, not the program";
  }
  // This machine's own bus, and a database that names whatever adapter it has.
  TempDir cwd;
  writeFile(cwd.path() / "pci.dbn", "v 8086 Intel\r\nd 8086100e 82540EM\r\n");
  // The machine may have no adapter at all, so the expected exit code and output are taken from a
  // run without a limit and not written down here.
  const ProcessResult reference = runProcess({kBinary}, cwd.path());
  ASSERT_EQ(reference.termSignal, 0);

  // As for tovrime-mkdb below: first where the kernel and the dynamic loader can start the
  // program at all (below, the exec dies by SIGSEGV or the loader exits 127 before main), then
  // where it runs as without a limit.
  const auto kernelStartsIt = [&](int kib) {
    const ProcessResult r = runUnderAddressLimit(kib, {kBinary}, cwd.path());
    return (r.termSignal != SIGSEGV || !r.out.empty() || !r.err.empty()) && r.exitCode != 127;
  };
  const auto runsToTheEnd = [&](int kib) {
    const ProcessResult r = runUnderAddressLimit(kib, {kBinary}, cwd.path());
    // The exit code alone is not enough, because a run cut short could end with the same code; the
    // output has to match as well.
    return r.exitCode == reference.exitCode && r.out == reference.out;
  };
  const int startFloor = lowestLimitWhere(256, kernelStartsIt);
  ASSERT_GT(startFloor, 0) << "the kernel cannot start the program under any limit";
  const int wholeFloor = lowestLimitWhere(startFloor, runsToTheEnd);
  ASSERT_GT(wholeFloor, 0) << "no limit lets the program finish";

  // Under every limit from there up the run gives its whole report, or the rows it printed
  // before memory ran out and then one clear line: never a signal, never a row of another run.
  int outOfMemory = 0;
  for (int kib = startFloor; kib <= wholeFloor + 64; kib += 16) {
    if (!kernelStartsIt(kib)) {
      continue;
    }
    const ProcessResult r = runUnderAddressLimit(kib, {kBinary}, cwd.path());
    const std::string what = "ulimit -v " + std::to_string(kib) + ": " + r.err;
    EXPECT_EQ(r.termSignal, 0) << what;
    if (r.exitCode == reference.exitCode && r.out == reference.out) {
      continue;
    }
    // Exit code 4 is for memory that ran out at any point outside the numbered report. The output
    // then has to be a beginning of the reference: rows may be missing at the end, but none may be
    // altered or added.
    if (r.exitCode == 4) {
      ++outOfMemory;
      EXPECT_EQ(r.err, "tovrime: out of memory\n") << what;
      EXPECT_TRUE(reference.out.starts_with(r.out)) << what << r.out;
    } else {
      // Memory for the scan: the numbered report of error 7, after the location report.
      EXPECT_EQ(r.exitCode, 2) << what;
      EXPECT_TRUE(r.out.ends_with("\nError 7 at pgm-ctr: 330\n")) << what << r.out;
      // Standard error names the file and the system's reason, where the numbered row on standard
      // output has only 7 and the location 330, the one a line that is too long is also reported
      // at.
      EXPECT_EQ(r.err, "tovrime: cannot read pci.dbn: Cannot allocate memory\n") << what;
    }
  }
  // Guards against a sweep in which each limit let the run finish, which would leave the checks
  // for exit code 4 untried.
  EXPECT_GT(outOfMemory, 0) << "no limit ran the program out of memory; limits from " << startFloor
                            << " to " << wholeFloor << " KiB";
}

TEST(MkdbEndToEndTest, ClosedStandardStreamsNeverTakeTheDatabasesPlace) {
  TempDir cwd;
  // A malformed line makes a warning on stderr.
  writeFile(cwd.path() / "pci.ids", "8086  Intel Corporation\nnot a line of pci.ids\n");
  // A new descriptor gets the lowest free number. With 2 closed, the next file opened could become
  // number 2, and the warning about the malformed line would be written into it. The combinations
  // leave different numbers free, so that the input or the output could land on a standard stream.
  for (const char* closing : {"0<&- 2>&-", "1>&- 2>&-", "0<&- 1>&- 2>&-", "2>&-"}) {
    writeFile(cwd.path() / "pci.dbn", "old database\r\n");
    // The redirections are part of the script's text, because the shell does not treat words from
    // its arguments as redirections. The program's path comes in as $0.
    const ProcessResult r = runProcess(
        {"sh", "-c", std::string("exec \"$0\" -o pci.dbn pci.ids ") + closing, kMkdb}, cwd.path());
    EXPECT_EQ(r.exitCode, 0) << closing;
    // The exact content shows that no text of the warning got into the file, and the exit code
    // that a warning nobody can receive is no failure.
    EXPECT_EQ(readText(cwd.path() / "pci.dbn"), "v 8086 Intel Corporation\r\n") << closing;
    EXPECT_EQ(directoryNames(cwd.path()), (std::vector<std::string>{"pci.dbn", "pci.ids"}))
        << closing;
  }
}

TEST(MkdbEndToEndTest, ASignalWhileReadingRemovesTheTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir cwd;
    writeFile(cwd.path() / "pci.dbn", "old database\r\n");
    // A slow input: a FIFO that gets its first lines, then nothing more.
    const auto fifo = cwd.path() / "pci.ids";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing, so the open does not wait for the program, and the
    // program, once it has taken the two lines, waits for more and sees no end of file.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string first = "8086  Intel Corporation\n\t100e  82540EM\n";
    ASSERT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    const test::ChildProcess child =
        test::startProcess({kMkdb, "-o", "pci.dbn", "pci.ids"}, cwd.path());
    // Wait until the temporary file is there: the run is reading by then.
    const auto temporaries = [&] {
      int n = 0;
      for (const auto& e : std::filesystem::directory_iterator(cwd.path())) {
        // The dot at the end of the prefix leaves pci.dbn itself out of the count.
        n += e.path().filename().string().starts_with("pci.dbn.") ? 1 : 0;
      }
      return n;
    };
    // Polls for at most 200 times 10 ms, 2 s in all; if no temporary file has appeared by then,
    // the assertion below ends the test before a signal is sent.
    for (int i = 0; i < 200 && temporaries() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(temporaries(), 1) << "signal " << signal;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::kill(child.pid, signal), 0);
    const ProcessResult r = test::finishProcess(child);
    ::close(writer);
    // The program has to remove its file and still die by the signal it was sent, so that its
    // parent sees the real cause and not an ordinary exit.
    EXPECT_EQ(r.termSignal, signal) << "exit " << r.exitCode << " " << r.err;
    EXPECT_EQ(temporaries(), 0) << "signal " << signal;
    // The lines already read must not reach the database: it is replaced by a finished conversion
    // or not at all.
    EXPECT_EQ(readText(cwd.path() / "pci.dbn"), "old database\r\n") << "signal " << signal;
  }
}

}  // namespace
}  // namespace tovrime
