// The UEFI build's bus where the firmware has no PCI I/O: a device tree blob, ACPI tables, ECAM
// and PCI root bridges made in the test, scanned as the program scans them.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "uefi/acpi_mcfg.h"
#include "uefi/device_tree_ecam.h"
#include "uefi/ecam.h"
#include "uefi/root_bridge_config_space.h"
#include "uefi/scanned_bus.h"

namespace tovrime::uefi {
namespace {

using Addresses = std::vector<PciAddress>;

Addresses listed(const ScannedBus& bus) {
  return {bus.addresses().begin(), bus.addresses().end()};
}

// A function's first configuration dwords: IDs, command/status, class and revision, header type.
struct Function {
  std::uint16_t vendor = 0;
  std::uint16_t device = 0;
  std::uint32_t classCode = 0;
  bool multiFunction = false;
};

// Buses of ECAM in plain memory: 1 MiB a bus, every dword FFFFFFFFh where nothing answers.
class EcamMemory {
 public:
  explicit EcamMemory(unsigned buses) : dwords_(std::size_t{buses} << 18, 0xffffffffU) {}

  void put(unsigned bus, unsigned device, unsigned function, const Function& f) {
    std::uint32_t* config = &dwords_[((bus << 20) | (device << 15) | (function << 12)) / 4];
    config[0] = f.vendor | (std::uint32_t{f.device} << 16);
    config[1] = 0;
    config[2] = (f.classCode << 8) | 0x01;
    config[3] = f.multiFunction ? 0x00800000U : 0;
  }
  [[nodiscard]] std::uint64_t base() const {
    return reinterpret_cast<std::uintptr_t>(dwords_.data());
  }

 private:
  std::vector<std::uint32_t> dwords_;
};

// A flattened device tree, written as a boot loader writes one: header, an empty memory
// reservation map, the structure block, the strings.
class TreeBuilder {
 public:
  TreeBuilder& begin(const std::string& name) {
    token(1);
    bytes(name.c_str(), name.size() + 1);
    return *this;
  }
  TreeBuilder& end() {
    token(2);
    return *this;
  }
  TreeBuilder& property(const std::string& name, const std::vector<std::uint8_t>& value) {
    token(3);
    token(static_cast<std::uint32_t>(value.size()));
    token(nameOffset(name));
    bytes(value.data(), value.size());
    return *this;
  }
  TreeBuilder& cells(const std::string& name, const std::vector<std::uint32_t>& values) {
    std::vector<std::uint8_t> value;
    for (std::uint32_t v : values) {
      for (int shift = 24; shift >= 0; shift -= 8) {
        value.push_back(static_cast<std::uint8_t>(v >> shift));
      }
    }
    return property(name, value);
  }
  TreeBuilder& strings(const std::string& name, const std::vector<std::string>& list) {
    std::vector<std::uint8_t> value;
    for (const std::string& s : list) {
      value.insert(value.end(), s.begin(), s.end());
      value.push_back(0);
    }
    return property(name, value);
  }

  [[nodiscard]] std::vector<std::uint8_t> blob() const {
    std::vector<std::uint8_t> structure = structure_;
    appendToken(structure, 9);
    const std::uint32_t structAt = 40 + 16;
    const auto stringsAt = static_cast<std::uint32_t>(structAt + structure.size());
    const auto total = static_cast<std::uint32_t>(stringsAt + strings_.size());
    std::vector<std::uint8_t> out;
    for (std::uint32_t field : {0xd00dfeedU, total, structAt, stringsAt, 40U, 17U, 16U, 0U,
                                static_cast<std::uint32_t>(strings_.size()),
                                static_cast<std::uint32_t>(structure.size())}) {
      appendToken(out, field);
    }
    out.resize(structAt, 0);  // the reservation map's terminating entry
    out.insert(out.end(), structure.begin(), structure.end());
    out.insert(out.end(), strings_.begin(), strings_.end());
    return out;
  }

 private:
  static void appendToken(std::vector<std::uint8_t>& to, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      to.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  void token(std::uint32_t v) { appendToken(structure_, v); }
  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    structure_.insert(structure_.end(), p, p + size);
    structure_.resize((structure_.size() + 3) & ~std::size_t{3}, 0);
  }
  std::uint32_t nameOffset(const std::string& name) {
    const auto at = static_cast<std::uint32_t>(strings_.size());
    strings_.insert(strings_.end(), name.begin(), name.end());
    strings_.push_back(0);
    return at;
  }

  std::vector<std::uint8_t> structure_;
  std::vector<std::uint8_t> strings_;
};

std::uint32_t hi32(std::uint64_t v) {
  return static_cast<std::uint32_t>(v >> 32);
}
std::uint32_t lo32(std::uint64_t v) {
  return static_cast<std::uint32_t>(v);
}

// QEMU's virt machine as its device tree shows the host bridge, with the window's address and
// size of our choosing.
TreeBuilder virtTree(std::uint64_t base, std::uint64_t size) {
  TreeBuilder tree;
  tree.begin("").cells("#address-cells", {2}).cells("#size-cells", {2});
  tree.begin("memory@40000000").strings("device_type", {"memory"}).end();
  tree.begin("pcie@10000000")
      .strings("compatible", {"pci-host-ecam-generic"})
      .strings("device_type", {"pci"})
      .cells("reg", {hi32(base), lo32(base), hi32(size), lo32(size)})
      .cells("bus-range", {0, 0xff})
      .cells("#address-cells", {3})
      .cells("#size-cells", {2});
  tree.begin("child@0").cells("reg", {0, 0, 0, 0, 0}).end();  // in its parent's three cells
  tree.end().end();
  return tree;
}

std::vector<EcamWindow> windowsIn(const std::vector<std::uint8_t>& blob) {
  std::vector<EcamWindow> windows(kMaxEcamWindows);
  windows.resize(ecamWindowsInDeviceTree(blob.data(), windows));
  return windows;
}

// From the device tree to the report's functions: the window covers as many buses as it has
// MiB, function 0 alone stands for a single-function device, and the IDs are read back from the
// function's own configuration space.
TEST(UefiPciTest, DeviceTreeEcamGivesTheFunctionsOfEveryBusInAddressOrder) {
  EcamMemory memory(2);
  memory.put(0, 0, 0, {0x1b36, 0x0008, 0x060000});        // host bridge
  memory.put(0, 3, 0, {0x8086, 0x2922, 0x010601, true});  // multi-function
  memory.put(0, 3, 2, {0x8086, 0x100e, 0x020000});
  memory.put(0, 5, 0, {0x1af4, 0x1005, 0x00ff00});  // single-function:
  memory.put(0, 5, 1, {0x10ec, 0x8139, 0x020000});  // not a function of its own
  memory.put(0, 31, 0, {0x1b36, 0x0001, 0x060400});
  memory.put(1, 0, 0, {0x10ec, 0x8139, 0x020000});
  const std::vector<EcamWindow> windows = windowsIn(virtTree(memory.base(), 2U << 20).blob());
  ASSERT_EQ(windows, (std::vector<EcamWindow>{{memory.base(), 0, 0, 1}}));

  EcamConfigSpace space(windows[0]);
  std::vector<PciRoot> roots = {{&space, 0, 0, 1}};
  const std::size_t count = countFunctions(roots);
  Addresses addressRoom(count);
  std::vector<std::uint16_t> rootRoom(count);
  ScannedBus bus(roots, addressRoom, rootRoom);
  EXPECT_EQ(
      listed(bus),
      (Addresses{
          {0, 0, 0, 0}, {0, 0, 3, 0}, {0, 0, 3, 2}, {0, 0, 5, 0}, {0, 0, 31, 0}, {0, 1, 0, 0}}));
  EXPECT_EQ(bus.classCode(2), ClassCodeRead::known(0x020000));
  EXPECT_EQ(bus.classCode(5), ClassCodeRead::known(0x020000));
  EXPECT_EQ(bus.classCode(6), ClassCodeRead::gone());
  EXPECT_EQ(bus.readConfigWord({0, 0, 3, 2}, 0), 0x8086);
  EXPECT_EQ(bus.readConfigWord({0, 0, 3, 2}, 2), 0x100e);
  EXPECT_EQ(bus.readConfigWord({0, 1, 0, 0}, 2), 0x8139);
  EXPECT_EQ(bus.readConfigWord({0, 0, 5, 1}, 0), std::nullopt);  // never listed
}

TEST(UefiPciTest, DeviceTreeWindowsOfEachKindOfNode) {
  struct Case {
    const char* what;
    TreeBuilder tree;
    std::vector<EcamWindow> windows;
  };
  TreeBuilder soc;  // a host bridge below a node of one address and one size cell
  soc.begin("").cells("#address-cells", {2}).cells("#size-cells", {2});
  soc.begin("soc").cells("#address-cells", {1}).cells("#size-cells", {1});
  soc.begin("pcie@30000000")
      .strings("compatible", {"vendor,some-pcie", "pci-host-ecam-generic"})
      .cells("reg", {0x30000000, 0x400000})
      .cells("bus-range", {0x10, 0x1f})
      .cells("linux,pci-domain", {3})
      .end();
  soc.end().end();
  TreeBuilder two;  // numbered in their order; a disabled one is passed over, as never probed
  two.begin("").cells("#address-cells", {2}).cells("#size-cells", {2});
  for (std::uint32_t i = 0; i < 3; ++i) {
    two.begin("pcie")
        .strings("compatible", {"pci-host-ecam-generic"})
        .cells("reg", {0x40, i << 28, 0, 0x10000000});
    if (i == 1) {
      two.strings("status", {"disabled"});
    }
    two.end();
  }
  two.end();
  TreeBuilder small;  // less than one bus's MiB
  small.begin("").cells("#address-cells", {2}).cells("#size-cells", {2});
  small.begin("pcie")
      .strings("compatible", {"pci-host-ecam-generic"})
      .cells("reg", {0, 0x10000000, 0, 0xfffff})
      .end()
      .end();
  TreeBuilder other;  // a host bridge that is not ECAM
  other.begin("").cells("#address-cells", {2}).cells("#size-cells", {2});
  other.begin("pci").strings("compatible", {"pci-x86"}).cells("reg", {0, 0, 0, 0x100000}).end();
  other.end();
  const std::vector<Case> cases = {
      {"below a node of single cells", soc, {{0x30000000, 3, 0x10, 0x13}}},
      {"three nodes, one disabled", two, {{0x4000000000, 0, 0, 0xff}, {0x4020000000, 1, 0, 0xff}}},
      {"a window smaller than a bus", small, {}},
      {"no ECAM host bridge", other, {}},
      {"QEMU's virt machine", virtTree(0x4010000000, 0x10000000), {{0x4010000000, 0, 0, 0xff}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowsIn(c.tree.blob()), c.windows) << c.what;
  }
}

// Blobs from a firmware that are no tree, or one cut short, give what was whole before the fault.
TEST(UefiPciTest, DeviceTreeThatDoesNotHoldTogether) {
  const std::vector<std::uint8_t> whole = virtTree(0x4010000000, 0x10000000).blob();
  std::vector<std::uint8_t> notATree = whole;
  notATree[0] = 0;
  EXPECT_TRUE(windowsIn(notATree).empty());
  std::vector<std::uint8_t> tooBig = whole;
  tooBig[4] = 0x10;  // a total size of 256 MiB and more
  EXPECT_TRUE(windowsIn(tooBig).empty());
  // The reg property's length word made longer than the structure block.
  std::vector<std::uint8_t> longProperty = whole;
  const std::uint8_t reg[] = {0, 0, 0, 0x40, 0x10, 0, 0, 0};
  const auto at =
      std::search(longProperty.begin(), longProperty.end(), std::begin(reg), std::end(reg));
  ASSERT_NE(at, longProperty.end());
  *(at - 8) = 0x7f;  // the length's top byte, before the name offset
  EXPECT_TRUE(windowsIn(longProperty).empty());
}

// ACPI tables in memory the test owns, each at its own address, as the firmware lays them out.
class AcpiTables {
 public:
  std::uint64_t add(const std::string& signature, const std::vector<std::uint8_t>& body) {
    auto& table = tables_.emplace_back(36, 0);
    std::memcpy(table.data(), signature.data(), 4);
    table.insert(table.end(), body.begin(), body.end());
    put(table, 4, table.size(), 4);
    return reinterpret_cast<std::uintptr_t>(table.data());
  }
  static void put(std::vector<std::uint8_t>& to, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      to[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
  }
  static std::vector<std::uint8_t> rsdp(std::uint8_t revision, std::uint32_t rsdt,
                                        std::uint64_t xsdt) {
    std::vector<std::uint8_t> r(36, 0);
    std::memcpy(r.data(), "RSD PTR ", 8);
    r[15] = revision;
    put(r, 16, rsdt, 4);
    put(r, 20, 36, 4);
    put(r, 24, xsdt, 8);
    return r;
  }

 private:
  std::vector<std::vector<std::uint8_t>> tables_;
};

std::vector<std::uint8_t> mcfgBody(
    const std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint8_t, std::uint8_t>>&
        entries) {
  std::vector<std::uint8_t> body(8, 0);  // reserved
  for (const auto& [base, segment, first, last] : entries) {
    std::vector<std::uint8_t> entry(16, 0);
    AcpiTables::put(entry, 0, base, 8);
    AcpiTables::put(entry, 8, segment, 2);
    entry[10] = first;
    entry[11] = last;
    body.insert(body.end(), entry.begin(), entry.end());
  }
  return body;
}

std::vector<EcamWindow> acpiWindows(const std::vector<std::uint8_t>& rsdp) {
  std::vector<EcamWindow> windows(kMaxEcamWindows);
  windows.resize(ecamWindowsInAcpi(rsdp.data(), windows));
  return windows;
}

// The MCFG entry's base address is bus 0's: a window whose range starts at bus 16 begins 16 MiB
// above it. The table is the XSDT's second, after one that is not MCFG.
TEST(UefiPciTest, McfgThroughTheXsdt) {
  AcpiTables acpi;
  std::vector<std::uint8_t> xsdt;
  const std::uint64_t apic = acpi.add("APIC", std::vector<std::uint8_t>(8, 0));
  const std::uint64_t mcfg = acpi.add(
      "MCFG", mcfgBody({{0xb0000000, 0, 0, 0xff}, {0xe0000000, 1, 16, 31}, {0xf0000000, 2, 9, 8}}));
  for (const std::uint64_t table : {apic, mcfg}) {
    xsdt.resize(xsdt.size() + 8);
    AcpiTables::put(xsdt, xsdt.size() - 8, table, 8);
  }
  const std::uint64_t root = acpi.add("XSDT", xsdt);
  EXPECT_EQ(acpiWindows(AcpiTables::rsdp(2, 0, root)),
            (std::vector<EcamWindow>{{0xb0000000, 0, 0, 0xff}, {0xe1000000, 1, 16, 31}}));
  // An XSDT without MCFG, an RSDP of another signature.
  std::vector<std::uint8_t> noMcfg(8);
  AcpiTables::put(noMcfg, 0, apic, 8);
  EXPECT_TRUE(acpiWindows(AcpiTables::rsdp(2, 0, acpi.add("XSDT", noMcfg))).empty());
  std::vector<std::uint8_t> wrong = AcpiTables::rsdp(2, 0, root);
  wrong[0] = 'X';
  EXPECT_TRUE(acpiWindows(wrong).empty());
}

// Before ACPI 2.0 the RSDT holds 32-bit addresses: the tables must lie below 4 GiB.
TEST(UefiPciTest, McfgThroughTheRsdtOfAnAcpi1Rsdp) {
  const std::size_t size = 1 << 16;
  void* low = mmap(reinterpret_cast<void*>(0x20000000), size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (low == MAP_FAILED) {
    GTEST_SKIP() << "no memory to be had below 4 GiB";
  }
  auto* bytes = static_cast<std::uint8_t*>(low);
  const auto put = [](std::uint8_t* to, std::uint64_t v, int count) {
    for (int i = 0; i < count; ++i) {
      to[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
  };
  const std::vector<std::uint8_t> body = mcfgBody({{0xb0000000, 0, 0, 0x3f}});
  std::copy_n("MCFG", 4, bytes);
  put(bytes + 4, 36 + body.size(), 4);
  std::memcpy(bytes + 36, body.data(), body.size());
  std::uint8_t* rsdt = bytes + 0x1000;
  std::copy_n("RSDT", 4, rsdt);
  put(rsdt + 4, 40, 4);
  put(rsdt + 36, reinterpret_cast<std::uintptr_t>(bytes), 4);
  std::vector<std::uint8_t> rsdp = AcpiTables::rsdp(0, 0, 0);
  AcpiTables::put(rsdp, 16, reinterpret_cast<std::uintptr_t>(rsdt), 4);
  AcpiTables::put(rsdp, 24, 0xdead0000, 8);  // revision 0: whatever lies here is no XSDT
  EXPECT_EQ(acpiWindows(rsdp), (std::vector<EcamWindow>{{0xb0000000, 0, 0, 0x3f}}));
  munmap(low, size);
}

// Configuration space behind PCI root bridges, read through Pci.Read addresses.
class FakeRootBridge final : public RootBridgeReader {
 public:
  std::optional<std::uint32_t> readDword(std::uint64_t address) override {
    const auto key = std::make_tuple(static_cast<unsigned>(address >> 24) & 0xff,
                                     static_cast<unsigned>(address >> 16) & 0xff,
                                     static_cast<unsigned>(address >> 8) & 0xff);
    const unsigned reg = address & 0xff;
    if ((address >> 32) != 0 || reg % 4 != 0) {
      return std::nullopt;  // no register the protocol would be asked for
    }
    if (failing == key) {
      return std::nullopt;
    }
    const auto found = functions.find(key);
    if (found == functions.end()) {
      return 0xffffffffU;
    }
    const Function& f = found->second;
    switch (reg) {
      case 0:
        return f.vendor | (std::uint32_t{f.device} << 16);
      case 8:
        return (f.classCode << 8) | 0x02;
      case 12:
        return f.multiFunction ? 0x00800000U : 0;
      default:
        return 0;
    }
  }

  std::map<std::tuple<unsigned, unsigned, unsigned>, Function> functions;
  std::optional<std::tuple<unsigned, unsigned, unsigned>> failing;
};

// Two root bridges of one segment, listed in the wrong order and each scanned over the buses its
// Configuration() names; a class code that cannot be read stops the search, a function that is
// gone since the scan is passed over.
TEST(UefiPciTest, RootBridgesGiveTheirBusesInAddressOrder) {
  FakeRootBridge low;
  low.functions[{0, 0, 0}] = {0x8086, 0x1237, 0x060000};
  low.functions[{0, 2, 0}] = {0x8086, 0x7000, 0x060100, true};
  low.functions[{0, 2, 7}] = {0x8086, 0x7113, 0x068000};
  low.functions[{0, 4, 0}] = {0x8086, 0x100e, 0x020000};
  FakeRootBridge high;
  high.functions[{0x20, 0, 0}] = {0x10ec, 0x8139, 0x020000};
  high.functions[{0x2f, 31, 0}] = {0x1af4, 0x1000, 0x020000};
  high.functions[{0x30, 0, 0}] = {0x1af4, 0x1041, 0x020000};  // outside the bridge's range
  RootBridgeConfigSpace lowSpace(low);
  RootBridgeConfigSpace highSpace(high);
  std::vector<PciRoot> roots = {{&highSpace, 0, 0x20, 0x2f}, {&lowSpace, 0, 0, 0x1f}};
  sortRoots(roots);
  const std::size_t count = countFunctions(roots);
  Addresses addressRoom(count);
  std::vector<std::uint16_t> rootRoom(count);
  ScannedBus bus(roots, addressRoom, rootRoom);
  EXPECT_EQ(listed(bus), (Addresses{{0, 0, 0, 0},
                                    {0, 0, 2, 0},
                                    {0, 0, 2, 7},
                                    {0, 0, 4, 0},
                                    {0, 0x20, 0, 0},
                                    {0, 0x2f, 31, 0}}));
  EXPECT_EQ(bus.readConfigWord({0, 0x20, 0, 0}, 2), 0x8139);
  EXPECT_EQ(bus.readConfigWord({0, 0x2f, 31, 0}, 0), 0x1af4);
  EXPECT_EQ(bus.readConfigWord({0, 0, 4, 0}, 2), 0x100e);
  high.failing = std::make_tuple(0x20U, 0U, 0U);
  EXPECT_EQ(bus.classCode(4), ClassCodeRead::unknown());
  EXPECT_EQ(bus.readConfigWord({0, 0x20, 0, 0}, 0), std::nullopt);
  low.functions.erase({0, 4, 0});
  EXPECT_EQ(bus.classCode(3), ClassCodeRead::gone());
  EXPECT_EQ(bus.classCode(6), ClassCodeRead::gone());
}

// Segments come before buses, whatever order the firmware gives its root bridges in.
TEST(UefiPciTest, RootsSortBySegmentThenFirstBus) {
  std::vector<PciRoot> roots = {{nullptr, 1, 0, 0xff},
                                {nullptr, 0, 0x80, 0xff},
                                {nullptr, 0, 0, 0x7f},
                                {nullptr, 0, 0x40, 0x7f}};
  sortRoots(roots);
  std::vector<std::pair<std::uint32_t, unsigned>> order;
  order.reserve(roots.size());
  for (const PciRoot& r : roots) {
    order.emplace_back(r.segment, r.firstBus);
  }
  EXPECT_EQ(order, (std::vector<std::pair<std::uint32_t, unsigned>>{
                       {0, 0}, {0, 0x40}, {0, 0x80}, {1, 0}}));
}

std::vector<std::uint8_t> qword(std::uint8_t type, std::uint64_t min, std::uint64_t length) {
  std::vector<std::uint8_t> d(46, 0);
  d[0] = 0x8a;
  d[1] = 0x2b;
  d[3] = type;
  AcpiTables::put(d, 14, min, 8);
  AcpiTables::put(d, 22, length == 0 ? min : min + length - 1, 8);
  AcpiTables::put(d, 38, length, 8);
  return d;
}

TEST(UefiPciTest, BusRangeOfARootBridgeFromItsResourceDescriptors) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::uint8_t>> descriptors;
    std::optional<BusRange> range;
  };
  const std::vector<std::uint8_t> end = {0x79, 0};
  const std::vector<Case> cases = {
      {"after memory and I/O",
       {qword(0, 0x80000000, 0x10000000), qword(1, 0x1000, 0x1000), qword(2, 0x20, 0x10), end},
       BusRange{0x20, 0x2f}},
      {"all 256 buses", {qword(2, 0, 0x100), end}, BusRange{0, 0xff}},
      {"the last bus alone", {qword(2, 0xff, 1), end}, BusRange{0xff, 0xff}},
      {"past bus 255", {qword(2, 0xf0, 0x11), end}, std::nullopt},
      {"no buses", {qword(2, 0x10, 0), end}, std::nullopt},
      {"no bus descriptor", {qword(0, 0x80000000, 0x1000), end}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> list;
    for (const auto& d : c.descriptors) {
      list.insert(list.end(), d.begin(), d.end());
    }
    EXPECT_EQ(busRangeInResources(list.data()), c.range) << c.what;
  }
  EXPECT_EQ(busRangeInResources(nullptr), std::nullopt);
}

}  // namespace
}  // namespace tovrime::uefi
