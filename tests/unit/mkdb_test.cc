#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "core/scan.h"
#include "mkdb/convert.h"
#include "mkdb/cp437_encode.h"
#include "mkdb/dbn_entry.h"
#include "mkdb/pci_ids.h"
#include "test_util.h"

namespace tovrime::mkdb {
namespace {

using test::MemorySource;
using test::StringSink;

std::string fixture(const char* name) {
  std::ifstream in(std::string(TOVRIME_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Converted {
  std::string dbn;
  ConvertResult result;
  std::vector<std::string> warnings;
};

Converted convert(std::string ids, std::size_t chunk = 1 << 16) {
  MemorySource in(std::move(ids), chunk);
  StringSink out;
  Converted c;
  c.result = convertPciIds(in, out, [&](std::size_t line, std::string_view reason) {
    c.warnings.push_back(std::to_string(line) + ": " + std::string(reason));
  });
  c.dbn = out.text;
  return c;
}

TEST(MkdbTest, ParsesVendorAndDeviceLinesOnly) {
  PciIdsParser p;
  const auto vendor = [](const IdsLine& l) { return std::get_if<VendorEntry>(&l); };
  const auto device = [](const IdsLine& l) { return std::get_if<DeviceEntry>(&l); };
  const auto malformed = [](const IdsLine& l) { return std::get_if<Malformed>(&l); };

  EXPECT_TRUE(malformed(p.parse("\t1234  Before any vendor")));
  const IdsLine v = p.parse("10EC  Realtek  \r");
  ASSERT_TRUE(vendor(v));
  EXPECT_EQ(vendor(v)->vendorId, 0x10EC);
  EXPECT_EQ(vendor(v)->name, "Realtek");
  const IdsLine d = p.parse("\t8139  RTL-8139\t");
  ASSERT_TRUE(device(d));
  EXPECT_EQ(device(d)->vendorId, 0x10EC);
  EXPECT_EQ(device(d)->deviceId, 0x8139);
  EXPECT_EQ(device(d)->name, "RTL-8139");
  for (const char* skipped : {"", "   ", "# comment", "\t\t10ec 8139  Subsystem"}) {
    EXPECT_TRUE(std::holds_alternative<Skipped>(p.parse(skipped))) << skipped;
  }
  for (const char* bad : {"\t813  Short", "\t8139", "\t8139  ", "\t81g9  X", "\t8139x  X"}) {
    EXPECT_TRUE(malformed(p.parse(bad))) << bad;
  }
  // The class section's indented lines are not devices, up to the next vendor line.
  EXPECT_TRUE(std::holds_alternative<Skipped>(p.parse("C 02  Network controller")));
  EXPECT_TRUE(std::holds_alternative<Skipped>(p.parse("\t00  Ethernet controller")));
  EXPECT_TRUE(vendor(p.parse("8086  Intel")));
  EXPECT_TRUE(device(p.parse("\t100e  82540EM")));
}

TEST(MkdbTest, EncodesUtf8AsCodePage437) {
  struct Case {
    std::string utf8;
    std::string cp437;
    std::size_t replaced;
  };
  const Case cases[] = {
      {"Plain ASCII ~", "Plain ASCII ~", 0},
      {"f\u00FCr", "f\x81r", 0},
      {"X\u00B2 \u00E9\u00DF \u00B5 \u2592", "X\xFD \x82\xE1 \xE6 \xB1", 0},
      {"\u00A0", "\xFF", 0},
      {"Acme\u2122", "Acme?", 1},  // no trade mark sign in code page 437
      {"\U0001F600", "?", 1},      // four-byte sequence
      {"a\xFF"
       "b",
       "a?b", 1},                        // not UTF-8
      {"\xC0\xAF", "??", 2},             // overlong form
      {"\xC1\x81", "??", 2},             // "A" in two bytes: below U+0080, overlong
      {"\xC1\xBF", "??", 2},             // U+007F in two bytes, the last overlong one
      {"\xC2\x80", "?", 1},              // U+0080, shortest form: one character (a control)
      {"\xC2\xA9", "?", 1},              // U+00A9, shortest form, lacking in code page 437
      {"\xE2\x82", "??", 2},             // cut short
      {"\xED\xA0\x80", "???", 3},        // a surrogate
      {"a\tb\r\x1A\x7F", "a?b???", 4},   // control characters would break lines
      {"\u266A\u25D9\u2192", "???", 3},  // the glyphs of CR, LF and Ctrl-Z too
  };
  for (const Case& c : cases) {
    const Encoded e = encodeCp437(c.utf8);
    EXPECT_EQ(e.bytes, c.cp437) << c.utf8;
    EXPECT_EQ(e.replaced, c.replaced) << c.utf8;
  }
}

TEST(MkdbTest, DecodesUtf8AtTheEdgesOfEachForm) {
  const std::pair<std::string, Utf8Char> cases[] = {
      {"\x7F", {0x7F, 1}},                  // the last one-byte form
      {"\x80", {0, 0}},                     // a continuation byte, never a lead
      {"\xBF", {0, 0}},                     // the last continuation byte
      {"\xC2\x80", {0x80, 2}},              // the first two-byte form
      {"\xDF\xBF", {0x7FF, 2}},             // the last one
      {"\xE0\x9F\xBF", {0, 0}},             // U+07FF in three bytes: overlong
      {"\xE0\xA0\x80", {0x800, 3}},         // the first three-byte form
      {"\xED\x9F\xBF", {0xD7FF, 3}},        // the last before the surrogates
      {"\xED\xA0\x80", {0, 0}},             // U+D800, the first surrogate
      {"\xED\xBF\xBF", {0, 0}},             // U+DFFF, the last surrogate
      {"\xEE\x80\x80", {0xE000, 3}},        // the first after them
      {"\xEF\xBF\xBF", {0xFFFF, 3}},        // the last three-byte form
      {"\xF0\x8F\xBF\xBF", {0, 0}},         // U+FFFF in four bytes: overlong
      {"\xF0\x90\x80\x80", {0x10000, 4}},   // the first four-byte form
      {"\xF4\x8F\xBF\xBF", {0x10FFFF, 4}},  // the last code point
      {"\xF4\x90\x80\x80", {0, 0}},         // past it
      {"\xF8\x88\x80\x80\x80", {0, 0}},     // five-byte forms are no UTF-8
      {"\xC2\x41", {0, 0}},                 // a lead without its continuation
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(decodeUtf8(bytes), expected) << testing::PrintToString(bytes);
  }
}

TEST(MkdbTest, TakesHexDigitsOfEitherCaseAndNothingBesideThem) {
  const std::pair<const char*, int> cases[] = {
      {"0000  X", 0x0000},
      {"9999  X", 0x9999},
      {"AAAA  X", 0xAAAA},
      {"FFFF  X", 0xFFFF},
      {"aaaa  X", 0xAAAA},
      {"ffff  X", 0xFFFF},
      {"A0fF  X", 0xA0FF},
      {"f0Af  X", 0xF0AF},
      // The bytes just outside each range of digits: '/' ':' '@' 'G' '`' 'g'.
      {"/000  X", -1},
      {":000  X", -1},
      {"@000  X", -1},
      {"G000  X", -1},
      {"`000  X", -1},
      {"g000  X", -1},
      {"000G  X", -1},
      {"00@0  X", -1},
  };
  for (const auto& [line, id] : cases) {
    PciIdsParser p;
    const IdsLine parsed = p.parse(line);
    if (id < 0) {
      EXPECT_TRUE(std::holds_alternative<Malformed>(parsed)) << line;
    } else {
      const auto* vendor = std::get_if<VendorEntry>(&parsed);
      ASSERT_NE(vendor, nullptr) << line;
      EXPECT_EQ(vendor->vendorId, id) << line;
    }
  }
}

TEST(MkdbTest, WritesNamesSoTheNormalisationGivesThemBack) {
  struct Case {
    std::string name;
    std::string line;
  };
  const Case cases[] = {
      {"Realtek", "v 10ec Realtek\r\n"},
      {"Fast Adapter 10/100", "v 10ec Fast Adapter 10/1001\r\n"},
      {"0", "v 10ec 01\r\n"},
      {"", "v 10ec 1\r\n"},
      {"Port 1", "v 10ec Port 1\xFF\r\n"},
      {"R1T1", "v 10ec R1T1\xFF\r\n"},
      {"10", "v 10ec 101\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vendorEntry(0x10EC, c.name).line, c.line) << c.name;
  }
  EXPECT_EQ(deviceEntry(0x0E11, 0xAE32, "X").line, "d 0e11ae32 X\r\n");
}

TEST(MkdbTest, ConvertsTheFixtureExactly) {
  const std::string expected =
      "v 0e11 Example Systems\r\n"
      "d 0e11ae32 Fast Adapter 10/1001\r\n"
      "d 0e11ae40 Dual Port Adapter 1\xFF\r\n"
      "v 10ec Realtek Semiconductor Co., Ltd.\r\n"
      "d 10ec8139 RTL-8100/8101L/8139 PCI Fast Ethernet Adapter\r\n"
      "d 10ec8168 RTL8111/8168/8211/8411 PCI Express Gigabit Ethernet Controller\r\n"
      "d 10ec8125 RTL8125 2.5GbE Controller\r\n"
      "v 15cf Hilscher Gesellschaft f\x81r Systemautomation mbH\r\n"
      "d 15cf0000 NetPLC / NetJACK\r\n"
      "v 1787 Hightech Information System Ltd.\r\n"
      "d 1787201c HD 7970 IceQ X\xFD\r\n"
      "d 17872020 Acme? Card 20201\r\n"
      "v 1af4 Red Hat, Inc.\r\n"
      "d 1af41000 Virtio network device\r\n"
      "d 1af41041 Virtio 1.0 network device\r\n"
      "v 8080 Xirrus\r\n"
      "v 8086 Intel Corporation\r\n"
      "d 8086100e 82540EM Gigabit Ethernet Controller\r\n"
      "d 808610d3 82574L Gigabit Network Connection\r\n"
      "v a0a0 AOPEN Inc.\r\n"
      "d a0a00000 Card 01\r\n"
      "d a0a00002 NoDoubleBlank\r\n"
      "v ffff Illegal Vendor ID\r\n";
  // Reads of 5 bytes put line ends on block boundaries; the output must not change.
  for (const std::size_t chunk : {std::size_t{5}, std::size_t{1} << 16}) {
    const Converted c = convert(fixture("pci.ids"), chunk);
    EXPECT_EQ(c.dbn, expected);
    EXPECT_EQ(c.warnings, (std::vector<std::string>{
                              "31: expected four hexadecimal digits",
                              "32: device line outside a vendor",
                              "35: expected a name after the ID",
                              "37: expected four hexadecimal digits",
                          }));
    EXPECT_EQ(summary(c.result.stats),
              "9 vendors, 14 devices, 1 characters replaced, 4 malformed lines skipped");
  }
}

TEST(MkdbTest, OverlongAndUnterminatedLines) {
  const std::string ids =
      "8086  Intel\n\t" + std::string(kMaxIdsLine + 10, 'x') + "\n\t100e  82540EM\n10ec  Realtek";
  for (const std::size_t chunk : {std::size_t{100}, std::size_t{1} << 16}) {
    const Converted c = convert(ids, chunk);
    EXPECT_EQ(c.dbn, "v 8086 Intel\r\nd 8086100e 82540EM\r\nv 10ec Realtek\r\n");
    EXPECT_EQ(c.warnings, (std::vector<std::string>{"2: line too long"}));
  }
  // A pci.ids line may be 4096 bytes long, its LF not counted; one byte more is malformed.
  const std::string name4096 = std::string(4096 - 7, 'n');  // "\t100e  " is 7 bytes
  const std::string atLimit = "8086  Intel\n\t100e  " + name4096 + "\n\t100f  " + name4096 + "x\n";
  for (const std::size_t chunk : {std::size_t{100}, std::size_t{4096}, std::size_t{1} << 16}) {
    const Converted c = convert(atLimit, chunk);
    EXPECT_EQ(c.dbn, "v 8086 Intel\r\nd 8086100e " + name4096 + "\r\n") << chunk;
    EXPECT_EQ(c.warnings, (std::vector<std::string>{"3: line too long"})) << chunk;
  }
  MemorySource failing("8086  Intel\n");
  failing.failAfter(5, EIO);
  StringSink out;
  EXPECT_EQ(convertPciIds(failing, out, [](std::size_t, std::string_view) {}).readError, EIO);
}

// Every vendor and device of `ids`, looked up through the program's own scan of the database
// made from it, gives back its name in code page 437 whole, followed by a no-break space (FFh)
// when it ends in "1".
void expectRoundTrip(const std::string& ids) {
  const Converted c = convert(ids);
  std::map<std::pair<std::uint16_t, int>, std::string> names;  // device -1: the vendor
  PciIdsParser parser;
  std::istringstream lines(ids);
  for (std::string line; std::getline(lines, line);) {
    const IdsLine parsed = parser.parse(line);
    if (const auto* v = std::get_if<VendorEntry>(&parsed)) {
      names[{v->vendorId, -1}] = encodeCp437(v->name).bytes;
    } else if (const auto* d = std::get_if<DeviceEntry>(&parsed)) {
      names[{d->vendorId, d->deviceId}] = encodeCp437(d->name).bytes;
    }
  }
  std::vector<std::pair<std::pair<std::uint16_t, int>, std::string>> all(names.begin(),
                                                                         names.end());
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  std::vector<std::vector<std::string>> wrong(threads);
  std::vector<std::size_t> endingInOne(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (std::size_t i = t; i < all.size(); i += threads) {
        const auto& [key, name] = all[i];
        const VendorKey v = buildVendorKey(key.first);
        const bool isVendor = key.second < 0;
        // A device key of this vendor whose entry is absent when only the vendor is looked at.
        MemorySource source(c.dbn);
        const test::ScanResult o = test::scanSource(
            source, v, buildDeviceKey(v, isVendor ? 0 : static_cast<std::uint16_t>(key.second)));
        const std::string& found = isVendor ? o.names.vendorName : o.names.deviceName;
        const bool endsInOne = !name.empty() && name.back() == '1';
        endingInOne[t] += endsInOne ? 1 : 0;
        if (found != (endsInOne ? name + '\xFF' : name)) {
          wrong[t].push_back(name + " came back as " + found);
        }
      }
    });
  }
  for (std::thread& t : pool) {
    t.join();
  }
  std::size_t mismatched = 0;
  std::size_t oneEnded = 0;
  for (unsigned t = 0; t < threads; ++t) {
    mismatched += wrong[t].size();
    oneEnded += endingInOne[t];
    for (std::size_t i = 0; i < std::min<std::size_t>(wrong[t].size(), 5); ++i) {
      ADD_FAILURE() << wrong[t][i];
    }
  }
  EXPECT_EQ(mismatched, 0U);
  EXPECT_GT(oneEnded, 0U) << "no name ending in 1 was tried";
  EXPECT_EQ(names.size(), c.result.stats.vendors + c.result.stats.devices);
}

TEST(MkdbTest, RoundTripsTheFixtureThroughTheScan) {
  expectRoundTrip(fixture("pci.ids"));
}

TEST(MkdbTest, RoundTripsTheSystemPciIdsThroughTheScan) {
  for (const char* path : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::stringstream s;
      s << in.rdbuf();
      expectRoundTrip(s.str());
      return;
    }
  }
  GTEST_SKIP() << "no system pci.ids";
}

}  // namespace
}  // namespace tovrime::mkdb
