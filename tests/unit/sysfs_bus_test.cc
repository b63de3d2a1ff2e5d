/*
 * Runs the PCI bus reader and the BIOS-style service above it on directory trees made to look like
 * sysfs. Machine writes such a tree, opens it as a SysfsBus, puts a PciBiosService on it and
 * installs that in an interrupt vector table. Tests then ask through a Probe, as the program does,
 * or load the registers and call the service directly. What comes back is a carry flag, a status
 * and a location word, while failed file reads also leave lines in the recorded log.
 */
#include "linux/sysfs_bus.h"

#include <gtest/gtest.h>

#include "core/pci_bios_service.h"
#include "core/probe.h"
#include "test_util.h"

namespace tovrime {
namespace {

using test::FixtureFunction;
using test::makeSysfsTree;
using test::TempDir;

TEST(SysfsBusTest, ParsesAddressesAndClassFiles) {
  // The form is domain:bus:device.function, all in hexadecimal, so '1f' is device 31 and '1a' is
  // 26. The domain may have more than four digits, up to eight, while bus and device take exactly
  // two and the function one, from 0 to 7. Nothing may follow it.
  const std::pair<const char*, std::optional<PciAddress>> names[] = {
      {"0000:00:03.0", PciAddress{0, 0, 3, 0}},
      {"0001:02:1f.7", PciAddress{1, 2, 31, 7}},
      {"10000:e0:00.1", PciAddress{0x10000, 0xE0, 0, 1}},
      {"0000:00:20.0", std::nullopt},  // device 32 does not exist
      {"0000:00:03.8", std::nullopt},
      {"0000:0:03.0", std::nullopt},
      {"0000:00:03", std::nullopt},
      {"0000:00:03.0x", std::nullopt},
      {"pci0000:00", std::nullopt},
      {"0000:0A:1F.7", PciAddress{0, 0x0A, 31, 7}},
      {"000a:3a:1a.0", PciAddress{0x0A, 0x3A, 26, 0}},  // lowercase 'a', as the kernel writes it
      {":00:03.0", std::nullopt},
      {"000000000:00:03.0", std::nullopt},  // nine domain digits
      {"00:00:00:03.0", std::nullopt},
      {"0000:00.03:0", std::nullopt},
      {"0000:00:03:0", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& [name, address] : names) {
    EXPECT_EQ(parsePciAddress(name), address) << name;
  }
  // A class code is '0x' and exactly six hexadecimal digits, with or without a newline at the end.
  // Five or seven digits, a missing prefix or a blank inside give no value, not a partly read one.
  const std::pair<const char*, std::optional<std::uint32_t>> classes[] = {
      {"0x020000\n", 0x020000},     {"0x060400", 0x060400}, {"0xff0000\n", 0xFF0000},
      {"020000\n", std::nullopt},   {"0x\n", std::nullopt}, {"0x0200000\n", std::nullopt},
      {"0x02 000\n", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [text, code] : classes) {
    EXPECT_EQ(parseClassCode(text), code) << text;
  }
}

// The BIOS service over a fixture tree, reached the way the program reaches it.
struct Machine {
  // The order matters: the tree must be on disk before open lists it, and *bus is valid only
  // because open succeeded. The service keeps referring to the bus inside this object, so a
  // Machine must stay where it was built and not be copied or moved.
  explicit Machine(const std::vector<FixtureFunction>& functions) {
    makeSysfsTree(dir.path() / "devices", functions);
    bus = SysfsBus::open((dir.path() / "devices").string(), log);
    service.emplace(*bus);
    vectors.install(kPciBiosInterrupt, *service);
  }
  // Members are destroyed from the bottom up, so the vectors go before the service, the service
  // before the bus, and the directory is removed last.
  TempDir dir;
  test::RecordingDiagnostics log;
  // Optional, like the service below, because it can be made only in the constructor's body, once
  // the tree exists.
  std::optional<SysfsBus> bus;
  std::optional<PciBiosService> service;
  InterruptVectorTable vectors;
};

TEST(SysfsBusTest, ListsFunctionsInAddressOrderSkippingNamesItCannotParse) {
  // Created out of address order; readdir gives yet another order.
  Machine m({
      {.name = "0001:00:00.0", .classText = "0x020000\n"},
      {.name = "0000:02:00.0", .classText = "0x020000\n"},
      {.name = "0000:00:1f.6", .classText = "0x020000\n"},
      {.name = "0000:00:03.1", .classText = "0x020000\n"},
      {.name = "0000:00:03.0", .classText = "0x030000\n"},
      {.name = "0000:00:02.0", .classText = "garbage\n"},
      {.name = "not-a-function", .classText = "0x020000\n"},
  });
  const std::vector<PciAddress> order(m.bus->addresses().begin(), m.bus->addresses().end());
  // The domain is compared first, then bus, device and function, so 0001:00:00.0 comes after
  // 0000:02:00.0. The function with the garbage class text is still listed; only the name that is
  // no address is left out.
  const std::vector<PciAddress> expected = {{0, 0, 2, 0},  {0, 0, 3, 0}, {0, 0, 3, 1},
                                            {0, 0, 31, 6}, {0, 2, 0, 0}, {1, 0, 0, 0}};
  EXPECT_EQ(order, expected);
  std::vector<ClassCodeRead> classes;
  // The bound is <= on purpose, to ask for one index beyond the last function as well.
  for (std::size_t i = 0; i <= order.size(); ++i) {
    classes.push_back(m.bus->classCode(i));
  }
  const auto known = ClassCodeRead::known;
  const std::vector<ClassCodeRead>
      expectedClasses = {ClassCodeRead::unknown(), known(0x030000), known(0x020000),
                         known(0x020000),          known(0x020000), known(0x020000),
                         ClassCodeRead::gone()};  // one past the listing: nothing is read there
  EXPECT_EQ(classes, expectedClasses);
  const std::string path = (m.dir.path() / "devices" / "0000:00:02.0" / "class").string();
  // The log holds one line, for the class text that could not be parsed. Neither the skipped name
  // nor the index past the end adds to it.
  EXPECT_EQ(m.log.lines, (std::vector<std::string>{"cannot read the class code of 0000:00:02.0 (" +
                                                   path + "): not a class code"}));
}

TEST(SysfsBusTest, ServiceAnswersThePciBiosContract) {
  Machine m({
      {.name = "0000:00:01.0", .classText = "0x060000\n", .vendorId = 0x8086, .deviceId = 0x1237},
      {.name = "0000:05:00.0", .vendorId = 0x10EC, .deviceId = 0x8139, .configSize = 256},
      {.name = "0000:00:19.0", .classText = "0x020000\n", .vendorId = 0x8086, .deviceId = 0x15B8},
      {.name = "0000:00:1c.0", .classText = "0x028000\n", .vendorId = 0x8086, .deviceId = 0x2723},
  });
  Processor cpu;
  // Carry is cleared before each call, so a set flag on return comes from the service itself. cpu
  // lives outside the lambda, which lets a test look at BX, ECX and AH after the call.
  auto call = [&](std::uint16_t ax, std::uint32_t ecx, std::uint16_t bx, std::uint16_t si,
                  std::uint16_t di) {
    cpu.ax = ax;
    cpu.ecx = ecx;
    cpu.bx = bx;
    cpu.si = si;
    cpu.di = di;
    cpu.setCarry(false);
    m.service->service(cpu);
    return (cpu.flags & kCarryFlag) != 0;
  };

  // The first two Ethernet functions in address order, then none.
  EXPECT_FALSE(call(0xB103, 0x020000, 0, 0, 0));
  EXPECT_EQ(cpu.bx, 0x00C8);  // 00:19.0
  EXPECT_EQ(cpu.ah(), 0);
  EXPECT_FALSE(call(0xB103, 0x020000, 0, 1, 0));
  EXPECT_EQ(cpu.bx, 0x0500);
  // Only two functions match 020000h. The one at 00:1c.0 is 028000h, and the search compares the
  // whole class code, not just its first byte.
  EXPECT_TRUE(call(0xB103, 0x020000, 0, 2, 0));
  EXPECT_EQ(cpu.ah(), 0x86);
  EXPECT_FALSE(call(0xB103, 0x060000, 0, 0, 0));
  EXPECT_EQ(cpu.bx, 0x0008);

  // Configuration words, little-endian, into CX; the upper half of ECX stays.
  EXPECT_FALSE(call(0xB109, 0xABCD0000, 0x0500, 0, 0));
  EXPECT_EQ(cpu.ecx, 0xABCD10ECU);
  EXPECT_FALSE(call(0xB109, 0, 0x0500, 0, 2));
  EXPECT_EQ(cpu.ecx & 0xFFFF, 0x8139U);

  struct Bad {
    std::uint16_t ax, bx, di;
    std::uint8_t status;
  };
  const Bad bad[] = {
      {0xB109, 0x0500, 1, 0x87},    // odd offset
      {0xB109, 0x0500, 256, 0x87},  // beyond the 256-byte header
      {0xB109, 0x0600, 0, 0x86},    // no function there
      {0xB108, 0x0500, 0, 0x81},    // READ_CONFIG_BYTE is not offered
      {0xB101, 0, 0, 0x81},
  };
  for (const Bad& b : bad) {
    EXPECT_TRUE(call(b.ax, 0, b.bx, 0, b.di)) << std::hex << b.ax << " " << b.di;
    EXPECT_EQ(cpu.ah(), b.status) << std::hex << b.ax << " " << b.di;
  }
  // 254 is the last word of the header; a 64-byte file (what sysfs shows users) ends sooner.
  EXPECT_FALSE(call(0xB109, 0, 0x0500, 0, 254));
  EXPECT_TRUE(call(0xB109, 0, 0x00C8, 0, 64));
}

TEST(SysfsBusTest, TheSearchReadsClassCodesOnlyUpToItsHitOrAnUnknownOne) {
  // A bus that records which class codes were asked for.
  class RecordingBus final : public PciBus {
   public:
    explicit RecordingBus(std::vector<ClassCodeRead> classes) : classes_(std::move(classes)) {
      // Function i sits at device i on bus 0, so a hit at index 2 must give the location word 2
      // times 8, 0010h.
      for (std::size_t i = 0; i < classes_.size(); ++i) {
        addresses_.push_back({0, 0, static_cast<std::uint8_t>(i), 0});
      }
    }
    [[nodiscard]] std::span<const PciAddress> addresses() const override { return addresses_; }
    ClassCodeRead classCode(std::size_t index) override {
      // The index is noted before it is checked, so a request past the end is recorded too.
      asked.push_back(index);
      return index < classes_.size() ? classes_[index] : ClassCodeRead::known(0x020000);
    }
    std::optional<std::uint16_t> readConfigWord(const PciAddress& /*address*/,
                                                std::uint16_t /*offset*/) override {
      return 0x8086;
    }
    std::vector<std::size_t> asked;

   private:
    std::vector<PciAddress> addresses_;
    std::vector<ClassCodeRead> classes_;
  };
  const auto known = ClassCodeRead::known;
  const ClassCodeRead gone = ClassCodeRead::gone();
  const ClassCodeRead unknown = ClassCodeRead::unknown();
  struct Case {
    const char* name;
    std::vector<ClassCodeRead> classes;
    bool carry;
    std::uint8_t status;
    std::uint16_t location;
    std::vector<std::size_t> asked;
  };
  // A function that has gone is passed over, but an unknown class code ends the search with 88h:
  // that function may be an Ethernet one, and going on would report a later adapter as the first.
  // What lies behind a hit is not asked for, so an unknown code there does no harm.
  const Case cases[] = {
      {"a hit after a function that went away",
       {known(0x060000), gone, known(0x020000), known(0x020000), known(0x020000)},
       false,
       0,
       0x0010,
       {0, 1, 2}},
      {"an unknown class code before any hit stops the search",
       {known(0x060000), unknown, known(0x020000)},
       true,
       0x88,
       0,
       {0, 1}},
      {"a hit before an unknown class code stands",
       {known(0x020000), unknown},
       false,
       0,
       0x0000,
       {0}},
      // Asking one past the listing would find the recording bus's Ethernet function there.
      {"no hit in the listing, and nothing asked beyond it",
       {known(0x060000), gone, known(0x030000)},
       true,
       0x86,
       0,
       {0, 1, 2}},
      {"an empty bus", {}, true, 0x86, 0, {}},
  };
  for (const Case& c : cases) {
    RecordingBus bus(c.classes);
    PciBiosService service(bus);
    InterruptVectorTable vectors;
    vectors.install(kPciBiosInterrupt, service);
    Probe probe(vectors);
    const SearchResult s = probe.findClassCode();
    EXPECT_EQ(s.carry, c.carry) << c.name;
    EXPECT_EQ(s.status, c.status) << c.name;
    // Without a hit the location word has no meaning, so it is left unchecked.
    if (!c.carry) {
      EXPECT_EQ(s.locationWord, c.location) << c.name;
    }
    EXPECT_EQ(bus.asked, c.asked) << c.name;
  }
}

TEST(SysfsBusTest, ReadsComeFromTheDomainOfTheLastSearch) {
  // Both functions are 00:03.0 within their domains, and the location word 0018h has no room for a
  // domain. The first is not an Ethernet function, so the search hits the one in domain 1, and the
  // reads after it must go there as well. Reads from domain 0 would give 1111h and 2222h.
  Machine m({
      {.name = "0000:00:03.0", .classText = "0x010000\n", .vendorId = 0x1111, .deviceId = 0x2222},
      {.name = "0001:00:03.0", .vendorId = 0x8086, .deviceId = 0x10D3},
  });
  Probe probe(m.vectors);
  const SearchResult s = probe.findClassCode();
  ASSERT_FALSE(s.carry);
  EXPECT_EQ(s.locationWord, 0x0018);
  EXPECT_EQ(probe.readConfigWord(s.locationWord, 0).word, 0x8086);
  EXPECT_EQ(probe.readConfigWord(s.locationWord, 2).word, 0x10D3);
}

TEST(SysfsBusTest, MissingOrShortConfigFailsTheRead) {
  // Two bytes of configuration hold the first word and nothing more. A size of -1 leaves the file
  // out altogether.
  Machine m({
      {.name = "0000:00:03.0", .vendorId = 0x1AF4, .deviceId = 0x1041, .configSize = 2},
      {.name = "0000:00:04.0", .vendorId = 0x1AF4, .deviceId = 0x1041, .configSize = -1},
  });
  Probe probe(m.vectors);
  // No search comes before these reads, and they reach domain 0. 0018h is device 3 and 0020h is
  // device 4.
  ReadResult r = probe.readConfigWord(0x0018, 0);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.word, 0x1AF4);
  EXPECT_TRUE(probe.readConfigWord(0x0018, 2).carry);
  EXPECT_TRUE(probe.readConfigWord(0x0020, 0).carry);
  EXPECT_TRUE(probe.readConfigWord(0x0028, 0).carry);  // not listed: nothing is opened
  const std::string devices = (m.dir.path() / "devices").string();
  // There are two lines for three failed reads: the address that is not listed fails without
  // touching a file.
  EXPECT_EQ(m.log.lines, (std::vector<std::string>{
                             "cannot read the configuration space of 0000:00:03.0 (" + devices +
                                 "/0000:00:03.0/config): the file ends before the bytes asked for",
                             "cannot read the configuration space of 0000:00:04.0 (" + devices +
                                 "/0000:00:04.0/config): No such file or directory"}));
}

TEST(SysfsBusTest, AClassFileThatCannotBeReadStopsTheSearchOneThatIsGoneDoesNot) {
  // Root reads a file of mode 0000, so the unreadable class file here is a directory; the
  // mode-0000 case runs end to end as another user.
  struct Case {
    const char* name;
    bool classIsDirectory;  // else the class file is missing
    bool carry;
    std::uint8_t status;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"unreadable",
       true,
       true,
       0x88,
       {"cannot read the class code of 0000:00:03.0 (DEVICES/0000:00:03.0/class): Is a "
        "directory"}},
      {"gone", false, false, 0, {}},
  };
  for (const Case& c : cases) {
    Machine m({
        {.name = "0000:00:00.0", .classText = "0x060000\n"},
        {.name = "0000:00:03.0", .classText = "0x020000\n", .vendorId = 0x8086},
        {.name = "0000:00:05.0", .classText = "0x020000\n", .vendorId = 0x10EC},
    });
    const auto classFile = m.dir.path() / "devices" / "0000:00:03.0" / "class";
    // The bus was opened with the file in place, so the function is already listed when its class
    // file disappears. The search has to read the file at this point to notice the change.
    std::filesystem::remove(classFile);
    if (c.classIsDirectory) {
      // A directory can be opened for reading, but reading from it fails with EISDIR, for root as
      // well.
      std::filesystem::create_directory(classFile);
    }
    Probe probe(m.vectors);
    const SearchResult s = probe.findClassCode();
    EXPECT_EQ(s.carry, c.carry) << c.name;
    EXPECT_EQ(s.status, c.status) << c.name;
    if (!s.carry) {
      EXPECT_EQ(s.locationWord, 0x0028) << c.name;  // 00:05.0, the next adapter
    }
    std::vector<std::string> expected;
    for (std::string line : c.log) {
      // The temporary path is not known when the table is written, so DEVICES marks its place.
      // Each expected line must contain that word, or replace throws.
      line.replace(line.find("DEVICES"), 7, (m.dir.path() / "devices").string());
      expected.push_back(line);
    }
    EXPECT_EQ(m.log.lines, expected) << c.name;
  }
}

TEST(SysfsBusTest, NoDirectoryMeansNoBus) {
  TempDir dir;
  test::RecordingDiagnostics log;
  EXPECT_FALSE(SysfsBus::open((dir.path() / "absent").string(), log).has_value());
  // This path exists but is a regular file, which must be refused just like a missing one.
  test::writeFile(dir.path() / "file", "");
  EXPECT_FALSE(SysfsBus::open((dir.path() / "file").string(), log).has_value());
  // An empty bus is a bus: the search then says 86h.
  ASSERT_TRUE(SysfsBus::open(dir.path().string(), log).has_value());
}

}  // namespace
}  // namespace tovrime
