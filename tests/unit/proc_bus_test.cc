/*
 * Runs ProcBus over small fixture trees laid out like /proc/bus/pci. The tests begin with the
 * parsing of names, go on to the sorted listing with its class codes, and then reach the same bus
 * through PciBiosService and Probe. Failures show up in two places, the carry and status a caller
 * gets and the lines in RecordingDiagnostics, and several tests check both. The last test covers
 * how openHostBus chooses between a sysfs tree and a proc tree.
 */
#include "linux/proc_bus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/pci_bios_service.h"
#include "core/probe.h"
#include "linux/host_bus.h"
#include "test_util.h"

namespace tovrime {
namespace {

using test::makeProcTree;
using test::TempDir;

TEST(ProcBusTest, ParsesBusDirectoryAndFunctionFileNames) {
  // A bus name is exactly two hexadecimal digits, with an optional domain of one to eight digits
  // and a colon before them. So "1:ff" is domain 1, bus 255; device and function stay 0 because
  // the directory doesn't give them.
  const std::pair<const char*, std::optional<PciAddress>> buses[] = {
      {"00", PciAddress{0, 0, 0, 0}},
      {"e0", PciAddress{0, 0xE0, 0, 0}},
      {"0001:02", PciAddress{1, 2, 0, 0}},
      {"1:ff", PciAddress{1, 0xFF, 0, 0}},
      {"ABCDEF01:00", PciAddress{0xABCDEF01, 0, 0, 0}},
      {"123456789:00", std::nullopt},  // a domain has at most 8 digits
      {":00", std::nullopt},
      {"0", std::nullopt},
      {"000", std::nullopt},
      {"0000:0", std::nullopt},
      {"0000:00:00", std::nullopt},
      {"devices", std::nullopt},
  };
  for (const auto& [name, address] : buses) {
    EXPECT_EQ(parseProcBusName(name), address) << name;
  }
  // A function file's name holds only device and function; domain and bus come from the address of
  // its directory, here 2 and 5.
  const PciAddress on{.domain = 2, .bus = 5};
  // The device takes exactly two hexadecimal digits up to 1f and the function one digit up to 7,
  // with a dot between: "1f.7" is device 31, function 7.
  const std::pair<const char*, std::optional<PciAddress>> files[] = {
      {"03.0", PciAddress{2, 5, 3, 0}},
      {"1f.7", PciAddress{2, 5, 31, 7}},
      {"1F.7", PciAddress{2, 5, 31, 7}},
      {"20.0", std::nullopt},  // device 32 does not exist
      {"03.8", std::nullopt},
      {"3.0", std::nullopt},
      {"003.0", std::nullopt},
      {"03.", std::nullopt},
      {"03-0", std::nullopt},
      {"03.0x", std::nullopt},
  };
  for (const auto& [name, address] : files) {
    EXPECT_EQ(parseProcFunctionName(on, name), address) << name;
  }
}

TEST(ProcBusTest, ListsFunctionsInAddressOrderWithTheirClassCodes) {
  TempDir dir;
  // The entries are out of order on purpose, so the listing has to sort them. The last three have
  // names that don't parse, and must be left out without a diagnostic.
  makeProcTree(dir.path(), {
                               {.path = "0001:00/00.0", .classCode = 0x020000},
                               {.path = "02/00.0", .classCode = 0x020000},
                               {.path = "00/1f.6", .classCode = 0x020000},
                               {.path = "00/03.1", .classCode = 0x010802},
                               {.path = "00/03.0", .classCode = 0x060400},
                               {.path = "00/04.0", .size = 11},  // ends inside the class code
                               {.path = "00/05.0", .classCode = 0x030000, .size = 12},
                               {.path = "00/notes"},
                               {.path = "00/20.0"},
                               {.path = "zz/00.0"},
                           });
  // The name parses as bus 03, but a plain file has no functions to list, so it adds neither an
  // address nor a log line.
  test::writeFile(dir.path() / "03", "a file, not a bus directory");
  test::RecordingDiagnostics log;
  auto bus = ProcBus::open(dir.path().string(), log);
  ASSERT_TRUE(bus.has_value());
  const std::vector<PciAddress> order(bus->addresses().begin(), bus->addresses().end());
  // The domain is compared first: bus 0 of domain 1 comes after bus 2 of domain 0.
  const std::vector<PciAddress> expected = {{0, 0, 3, 0},  {0, 0, 3, 1}, {0, 0, 4, 0}, {0, 0, 5, 0},
                                            {0, 0, 31, 6}, {0, 2, 0, 0}, {1, 0, 0, 0}};
  ASSERT_EQ(order, expected);
  std::vector<ClassCodeRead> classes;
  for (std::size_t i = 0; i <= order.size(); ++i) {
    classes.push_back(bus->classCode(i));
  }
  // Byte 0Bh is the base class, 0Ah the sub-class, 09h the programming interface.
  const auto known = ClassCodeRead::known;
  // The class code takes bytes 09h to 0Bh, so the 12-byte file of 00:05.0 is just long enough,
  // while the 11 bytes of 00:04.0 lack the base class and give unknown.
  const std::vector<ClassCodeRead> expectedClasses = {
      known(0x060400), known(0x010802), ClassCodeRead::unknown(), known(0x030000), known(0x020000),
      known(0x020000), known(0x020000), ClassCodeRead::gone()};  // one past the listing
  EXPECT_EQ(classes, expectedClasses);
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "cannot read the class code of 0000:00:04.0 (" + dir.path().string() +
                           "/00/04.0): the file ends before the bytes asked for"}));
}

// The BIOS service over a fixture /proc/bus/pci tree, reached the way the program reaches it.
struct ProcMachine {
  // Members are built in the order they are declared, so log has to stand before bus, whose
  // initialiser passes it to ProcBus::open.
  explicit ProcMachine(const std::filesystem::path& root) : bus(ProcBus::open(root.string(), log)) {
    // If the tree can't be opened, service stays empty and no handler is installed; the tests
    // assert m.bus before they use the rest.
    if (bus) {
      service.emplace(*bus);
      vectors.install(kPciBiosInterrupt, *service);
    }
  }
  test::RecordingDiagnostics log;
  std::optional<ProcBus> bus;
  std::optional<PciBiosService> service;
  InterruptVectorTable vectors;
  // Has to stay below vectors, which it is built from. The constructor body installs the service
  // only after this member exists, so the probe must see handlers added later.
  Probe probe{vectors};
};

TEST(ProcBusTest, ABusDirectoryThatCannotBeListedStopsTheSearchWhereItsBusIs) {
  // Root lists a directory of any mode, so the unlistable bus here is a link to itself; mode
  // 0311 runs end to end as another user.
  TempDir dir;
  makeProcTree(dir.path(), {{.path = "00/01.0", .classCode = 0x060000},
                            {.path = "02/00.0", .vendorId = 0x10EC}});
  // The relative target "01" resolves to the link itself, so opening it fails with too many levels
  // of symbolic links.
  std::filesystem::create_symlink("01", dir.path() / "01");
  struct Case {
    const char* name;
    std::uint32_t class0001;  // of 00/01.0: before bus 01 in the order
    bool carry;
  };
  const Case cases[] = {{"a bridge before the unlisted bus", 0x060000, true},
                        {"an adapter before the unlisted bus", 0x020000, false}};
  for (const Case& c : cases) {
    // Rewrites only the class code of 00/01.0; the link and the adapter on bus 02 stay for both
    // cases. A new ProcMachine then starts with an empty log.
    makeProcTree(dir.path(), {{.path = "00/01.0", .classCode = c.class0001}});
    ProcMachine m(dir.path());
    ASSERT_TRUE(m.bus.has_value());
    // With a bridge at 00:01.0 the search has to pass bus 01, and it must fail there instead of
    // returning the adapter on bus 02, since an earlier match may be hidden. With an adapter at
    // 00:01.0 it ends before bus 01 matters.
    const SearchResult s = m.probe.findClassCode();
    EXPECT_EQ(s.carry, c.carry) << c.name;
    if (c.carry) {
      EXPECT_EQ(s.status, 0x88) << c.name;
      EXPECT_EQ(m.log.lines, (std::vector<std::string>{
                                 "cannot list the functions of bus 0000:01 (" +
                                 dir.path().string() + "/01): Too many levels of symbolic links"}))
          << c.name;
    } else {
      // Bus 0, device 1, function 0: 1 * 8 = 8.
      EXPECT_EQ(s.locationWord, 0x0008) << c.name;
      // The bad bus is reported only when a search gets as far as it, not when the tree is opened.
      EXPECT_TRUE(m.log.lines.empty()) << c.name;
    }
  }
}

TEST(ProcBusTest, ServiceFindsAndReadsThroughTheConfigurationFiles) {
  TempDir dir;
  makeProcTree(dir.path(),
               {
                   {.path = "00/01.0", .classCode = 0x060000, .vendorId = 0x8086},
                   {.path = "05/00.0", .vendorId = 0x10EC, .deviceId = 0x8139, .size = 256},
                   {.path = "00/19.0", .vendorId = 0x8086, .deviceId = 0x15B8},
                   {.path = "0001:00/03.0", .vendorId = 0x8086, .deviceId = 0x10D3},
               });
  ProcMachine m(dir.path());
  ASSERT_TRUE(m.bus.has_value());
  Probe& probe = m.probe;

  const SearchResult first = probe.findClassCode();
  ASSERT_FALSE(first.carry);
  // Device 19h is 25, and 25 * 8 = 200 = C8h. The bridge at 00:01.0 comes earlier in the order but
  // has another class.
  EXPECT_EQ(first.locationWord, 0x00C8);  // 00:19.0
  EXPECT_EQ(probe.readConfigWord(first.locationWord, 0).word, 0x8086);
  EXPECT_EQ(probe.readConfigWord(first.locationWord, 2).word, 0x15B8);
  // A 64-byte file, what users other than root may read, ends before offset 64.
  EXPECT_FALSE(probe.readConfigWord(first.locationWord, 62).carry);
  // Offset 62 above took bytes 62 and 63, the last two of the file; offset 64 has nothing left to
  // read.
  EXPECT_TRUE(probe.readConfigWord(first.locationWord, 64).carry);
  EXPECT_TRUE(probe.readConfigWord(0x0600, 0).carry);  // no function there

  // The other domain's adapter, third in address order: reads go to its domain.
  Processor cpu;
  // The registers are filled by hand because a Probe's search starts with SI 0, which finds only
  // the first match.
  cpu.ax = kFindPciClassCode;
  cpu.ecx = kEthernetClassCode;
  // Counts matches from 0: 00:19.0, then 05:00.0, then 0001:00:03.0.
  cpu.si = 2;
  m.service->service(cpu);
  ASSERT_EQ(cpu.flags & kCarryFlag, 0);
  // The location word has no room for the domain: 18h is only bus 0, device 3, function 0.
  EXPECT_EQ(cpu.bx, 0x0018);
  // Domain 0 has no function at 00:03.0, so getting 10D3h shows that the service led this word
  // back to domain 1.
  EXPECT_EQ(probe.readConfigWord(0x0018, 2).word, 0x10D3);
}

TEST(ProcBusTest, HostBusPrefersSysfsThenProcThenNone) {
  TempDir dir;
  const auto sysfs = dir.path() / "sys";
  const auto proc = dir.path() / "proc";
  makeProcTree(proc, {{.path = "00/03.0", .vendorId = 0x1AF4, .deviceId = 0x1041}});
  const auto absent = (dir.path() / "absent").string();

  test::RecordingDiagnostics log;
  // The sysfs root comes first and the proc root second. Falling back to proc is no error, and the
  // log is still empty further down.
  HostBus procHost = openHostBus(log, absent, proc.string());
  PciBus* fromProc = procHost.bus();
  ASSERT_NE(fromProc, nullptr);
  EXPECT_EQ(fromProc->addresses().size(), 1U);
  EXPECT_EQ(fromProc->readConfigWord(PciAddress{0, 0, 3, 0}, 2), 0x1041);

  // An empty sysfs is a machine without PCI functions, not a reason to look elsewhere.
  std::filesystem::create_directory(sysfs);
  HostBus emptyHost = openHostBus(log, sysfs.string(), proc.string());
  PciBus* fromEmptySysfs = emptyHost.bus();
  ASSERT_NE(fromEmptySysfs, nullptr);
  EXPECT_TRUE(fromEmptySysfs->addresses().empty());

  // The proc tree is still there but has no function at 00:04.0, so the device ID read below can
  // only come from sysfs.
  test::makeSysfsTree(sysfs, {{.name = "0000:00:04.0", .vendorId = 0x8086, .deviceId = 0x100E}});
  HostBus sysfsHost = openHostBus(log, sysfs.string(), proc.string());
  PciBus* fromSysfs = sysfsHost.bus();
  ASSERT_NE(fromSysfs, nullptr);
  EXPECT_EQ(fromSysfs->readConfigWord(PciAddress{0, 0, 4, 0}, 2), 0x100E);
  EXPECT_TRUE(log.lines.empty());

  // A plain file as the proc root fails with another error than the absent sysfs root, so the
  // single message has to carry both reasons, each beside its own path.
  const auto file = (dir.path() / "file").string();
  test::writeFile(file, "");
  EXPECT_EQ(openHostBus(log, absent, file).bus(), nullptr);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "cannot read the PCI bus from " + absent + " (No such file or directory) or " +
                file + " (Not a directory): sysfs must be mounted on /sys, or proc on /proc"}));
}

}  // namespace
}  // namespace tovrime
