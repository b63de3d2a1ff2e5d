/*
 * Feeds byte strings to the PCI name scan and checks the names, errors and early stops that come
 * back. A test wraps its bytes in a MemorySource that hands them out in reads of a chosen size,
 * builds the vendor key, then the device key from it, and looks at the ScanResult of scanSource or
 * scanDatabase. Names can go on through nameReport to the console text. Failures, breaks and
 * signals come from sources and databases that take the place of a real file. The last tests hold
 * the scan against a plain reference reading, and the vector filters against the scalar one.
 */
#include "core/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>

#include "core/block_scanner.h"
#include "core/entry_filter.h"
#include "core/name_report.h"
#include "linux/scan_memory.h"
#include "linux/simd_filter.h"
#include "linux/utf8_screen.h"
#include "reference_scan.h"
#include "test_util.h"

namespace tovrime {
namespace {

using test::FakeBreak;
using test::MemorySource;
using test::StringSink;

// Each call gets a source of its own, so runs with different chunk sizes all start from the first
// byte. The vendor key has to exist first because the device key is built on it: a device entry
// carries both numbers, as in 'd 8086100e'. A test that looks at the vendor name alone can pass 0
// as the device.
test::ScanResult scan(std::string bytes, std::uint16_t vendorId, std::uint16_t deviceId,
                      std::size_t chunk = 1 << 16) {
  MemorySource source(std::move(bytes), chunk);
  const VendorKey v = buildVendorKey(vendorId);
  return test::scanSource(source, v, buildDeviceKey(v, deviceId));
}

// The two name lines for these names, on an 80-column console.
std::string nameReport(const AdapterIds& ids, const test::Names& names) {
  StringSink sink;
  FakeBreak brk;
  // One allocation serves both stores: the vendor name gets the first kMaxLineLength bytes and the
  // device name the second. The stores are given pointers into it, so it must outlive them and
  // must not be resized while they are in use.
  std::string room(2 * kMaxLineLength, '\0');
  MemoryTextStore vendor({room.data(), kMaxLineLength});
  MemoryTextStore device({room.data() + kMaxLineLength, kMaxLineLength});
  vendor.append(names.vendorName);
  device.append(names.deviceName);
  {
    // The inner block destroys the console and then the screen before sink.text is copied out, so
    // anything either of them writes on destruction is in the result.
    Utf8Screen screen(sink);
    Console console(screen, brk, 80);
    printNameReport(console, ids, NameLookup{&vendor, &device});
  }
  return sink.text;
}

// Each of the three passes runs once, in this order, and none is repeated when a later one
// uncovers more. 'Fast Adapter 100' has no blanks to lose, drops '00', then '1'. 'Card 01' does
// not end in 0 when the zeros are taken, so only the 1 goes and the 0 before it stays. 'Net 1  '
// ends as 'Net ' because the blank pass is already over when the 1 goes.
TEST(ScanTest, NormalizesBlanksThenZerosThenOnes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Fast Adapter 100", "Fast Adapter "},
      {"Fast Adapter 10/100", "Fast Adapter 10/"},
      {"Card 01", "Card 0"},
      {"Net 1  ", "Net "},
      {"v 8080", "v 808"},
      {"d 80861001", "d 8086100"},
      {"A0 1", "A0 "},  // the blank that comes to the end stays
      {"10 ", ""},
      {"1100", ""},
      {"x\t", "x\t"},  // only 20h is a blank
      {"", ""},
  };
  for (const auto& [line, normalized] : cases) {
    EXPECT_EQ(normalizeLine(line), normalized) << "'" << line << "'";
  }
}

TEST(ScanTest, FollowsTheLineAndMatchingRules) {
  struct Case {
    const char* name;
    std::string bytes;
    test::Names expected;
  };
  const std::string cr = "\r";
  // A name starts one byte after its key, at offset 7 for a vendor and 11 for a device, whatever
  // that one byte is: in 'v 80861 X' it is the '1', which leaves ' X'. 'Int\x1a' and 'el' are
  // separate literals because the hex escape would otherwise take in the 'e'. The strings that
  // hold a NUL are built with an explicit length, since a plain literal would end there.
  const std::vector<Case> cases = {
      {"CR LF", "v 8086 Intel\r\nd 8086100e Pro/1000 MT\r\n", {"Intel", "Pro/1000 MT"}},
      {"CR alone", "v 8086 Intel\rd 8086100e NIC\r", {"Intel", "NIC"}},
      {"LF alone", "# list\nv 8086 Intel\nd 8086100e NIC\n", {"Intel", "NIC"}},
      {"CR LF LF gives an empty line, the entry after it matches",
       "x\r\n\nv 8086 Intel\r\n",
       {"Intel", ""}},
      {"LF CR ends two lines", "v 8086 A\n\rd 8086100e B", {"A", "B"}},
      {"Ctrl-Z first", "\x1av 8086 Intel\r\n", {"", ""}},
      {"Ctrl-Z between lines", "v 8086 Intel\r\n\x1a\r\nv 8086 Other\r\n", {"Intel", ""}},
      {"Ctrl-Z inside a line",
       "v 8086 Int\x1a"
       "el\r\n",
       {"Int", ""}},
      {"Ctrl-Z right after a CR", "v 8086 Intel\r\x1a\nv 8086 Other", {"Intel", ""}},
      {"last line without terminator", "x\r\nd 8086100e NIC", {"", "NIC"}},
      {"CR at the very end", "v 8086 A\r", {"A", ""}},
      {"empty file", "", {"", ""}},
      {"key as a prefix only", "v 80861 X\r\n", {" X", ""}},
      {"separator never examined", "v 8086\tTab\r\nd 8086100eName\r\n", {"Tab", "ame"}},
      {"uppercase digits never match", "v 8086 A\r\nd 8086100E X\r\n", {"A", ""}},
      {"uppercase letter never matches", "V 8086 X\r\n", {"", ""}},
      {"leading blanks never match", " v 8086 X\r\n", {"", ""}},
      {"later entry wins, even empty",
       "v 8086 Intel\r\nv 8086\r\nd 8086100e A\r\nd 8086100e B\r\n",
       {"", "B"}},
      {"device without vendor", "d 8086100e NIC\r\n", {"", "NIC"}},
      {"other vendors' devices differ", "d 1234100e X\r\nd 8086100f Y\r\n", {"", ""}},
      {"names lose trailing 0 and 1",
       "v 8086 Card 01  \r\nd 8086100e Fast Adapter 100\r\n",
       {"Card 0", "Fast Adapter "}},
      {"7 and 11 bytes give empty names",
       "v 8086 Intel\r\nv 8086x\r\nd 8086100e A\r\nd 8086100e \r\n",
       {"", ""}},
      {"trailing TAB stays", "v 8086 A\t\r\n", {"A\t", ""}},
      {"bytes are bytes",
       std::string("v 8086 \0\x80\xff\r\n", 11),
       {std::string("\0\x80\xff", 3), ""}},
  };
  for (const Case& c : cases) {
    // Short reads put line ends, CR LF pairs and Ctrl-Z on every block boundary.
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1} << 16}) {
      const test::ScanResult o = scan(c.bytes, 0x8086, 0x100E, chunk);
      EXPECT_FALSE(o.error.has_value()) << c.name;
      EXPECT_EQ(o.names, c.expected) << c.name << ", reads of " << chunk;
    }
  }
}

TEST(ScanTest, AnEntryMatchesOnlyIfItsNormalFormKeepsTheKey) {
  // A later match would empty the name found before; these show whether the bare entry matched.
  EXPECT_EQ(scan("v 8080 X\r\nv 8080\r\n", 0x8080, 0).names.vendorName, "X");  // 'v 808'
  // The final 1 goes, which leaves 'd 8086100', one digit short of the key, so the bare entry is
  // passed over and X stands. An id that ends in 0 or 1 therefore matches only when more text
  // follows it on the line.
  EXPECT_EQ(scan("d 80861001 X\r\nd 80861001\r\n", 0x8086, 0x1001).names.deviceName, "X");
  // Nothing is stripped from 'v 8086', so here the bare entry does match and its empty name
  // replaces X.
  EXPECT_EQ(scan("v 8086 X\r\nv 8086\r\n", 0x8086, 0).names.vendorName, "");
  EXPECT_EQ(scan("v 8080 X\r\nv 8080 1\r\n", 0x8080, 0).names.vendorName, "");  // 'v 8080 '
}

TEST(ScanTest, WorkedExampleReportsTheLastEntry) {
  const test::ScanResult o = scan(
      "v 0e11 Example Systems\r\nd 0e11ae32 Fast Adapter 100\r\nd 0e11ae32 Fast Adapter 10/100\r\n",
      0x0E11, 0xAE32);
  // The key in the database is lowercase with its leading zero, '0e11', while the report prints
  // 'E11'. Both device entries match and the later one wins; its '10/100' loses '00' and then '1',
  // which leaves '10/'.
  EXPECT_EQ(nameReport({.vendorId = 0x0E11, .deviceId = 0xAE32}, o.names),
            "PCI vendor: E11 = Example Systems\nPCI device: AE32 = Fast Adapter 10/\n");
}

TEST(ScanTest, NameLinesUseTheFitRuleAndShowGlyphs) {
  struct Case {
    const char* name;
    test::Names names;
    std::string expected;
  };
  // 'PCI vendor: 8086 = ' takes 19 of the 80 columns and leaves 61. With n61 the row is exactly
  // full and the cursor has already moved down, so the line end adds an empty row. n62 would need
  // 81 columns and moves to a row of its own. n90 is wider than any row, so moving it would not
  // help: 61 characters go on the first row and 29 on the next.
  const std::string n61(61, 'n');
  const std::string n62(62, 'n');
  const std::string n90(90, 'n');
  // The names skip the scan and go straight to the report. That is what lets 1Ah be one of them,
  // as in a database it would end the reading.
  const std::vector<Case> cases = {
      {"empty names end in the blank", {"", ""}, "PCI vendor: 8086 = \nPCI device: 100E = \n"},
      {"a name that fits stays on the row",
       {n61, ""},
       "PCI vendor: 8086 = " + n61 + "\n\nPCI device: 100E = \n"},
      {"a name that would run over starts its own row",
       {n62, ""},
       "PCI vendor: 8086 = \n" + n62 + "\nPCI device: 100E = \n"},
      {"a name wider than a row wraps where it is",
       {n90, ""},
       "PCI vendor: 8086 = " + n90.substr(0, 61) + "\n" + n90.substr(61) +
           "\nPCI device: 100E = \n"},
      {"control and high bytes show as glyphs",
       {"\t\x01\x80", "\x1a\xff"},
       "PCI vendor: 8086 = \u25CB\u263A\u00C7\nPCI device: 100E = \u2192\u00A0\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameReport({.vendorId = 0x8086, .deviceId = 0x100E}, c.names), c.expected) << c.name;
  }
}

TEST(ScanTest, ReportsReadFailuresWithTheirNumberAndPlace) {
  // EINTR has no row here: an interrupted call is retried or ends the scan as a break, and is not
  // reported as a file error.
  const std::pair<int, int> table[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {ELOOP, 76},  {ENAMETOOLONG, 76}, {EMFILE, 67},  {ENFILE, 67},
      {EACCES, 70}, {EPERM, 70},   {EROFS, 70},  {EISDIR, 70},       {ETXTBSY, 70}, {ENOMEM, 7},
      {EIO, 57},    {ENXIO, 68},   {ENODEV, 68}, {EINVAL, 75},       {EBADF, 75},   {EAGAIN, 75},
  };
  const VendorKey v = buildVendorKey(0x8086);
  const DeviceKey d = buildDeviceKey(v, 0x100E);
  for (const auto& [error, number] : table) {
    // No byte arrives before the failure. The scan is still finding out whether there is a line at
    // all, so the location is that of the end test.
    MemorySource atStart("v 8086 Intel\r\n");
    atStart.failAfter(0, error);
    EXPECT_EQ(test::scanSource(atStart, v, d).error, (FileError{number, kEndTestLocation}))
        << error;

    // The first read delivers 'v 80' and the next one fails. A line has begun by then, which moves
    // the location to the line read.
    MemorySource inLine("v 8086 Intel\r\n", 4);
    inLine.failAfter(4, error);
    EXPECT_EQ(test::scanSource(inLine, v, d).error, (FileError{number, kLineReadLocation}))
        << error;

    // 'v 8086 Intel' with its CR LF is 14 bytes, so the failure comes exactly where one line has
    // ended and no other has begun. It belongs to the end test again, although a line was read
    // before it.
    MemorySource betweenLines("v 8086 Intel\r\nv 8086 Other\r\n", 14);
    betweenLines.failAfter(14, error);
    EXPECT_EQ(test::scanSource(betweenLines, v, d).error, (FileError{number, kEndTestLocation}))
        << error;

    // The open itself fails here, so the empty source plays no part in the result.
    MemorySource nothing("");
    test::SourceDatabase refused(nothing, error);
    EXPECT_EQ(test::scanDatabase(refused, v, d).error, (FileError{number, kOpenLocation})) << error;
  }
}

TEST(ScanTest, LinesUpTo32750BytesAreRead) {
  // The 7 bytes of 'v 8086 ' count toward the limit, so this line is exactly kMaxLineLength bytes
  // and tooLong is one more. The line end does not count: the same line passes with a CR LF after
  // it. With reads of 1000 bytes it arrives in more than thirty parts, and the limit must hold for
  // their sum.
  const std::string longest = "v 8086 " + std::string(kMaxLineLength - 7, 'x');
  const std::string tooLong = longest + "x";
  for (const std::size_t chunk : {std::size_t{1000}, std::size_t{1} << 16}) {
    const test::ScanResult ok = scan(longest + "\r\nd 8086100e NIC\r\n", 0x8086, 0x100E, chunk);
    EXPECT_FALSE(ok.error.has_value());
    EXPECT_EQ(ok.names.vendorName.size(), kMaxLineLength - 7);
    EXPECT_EQ(ok.names.deviceName, "NIC");
    // Here the line ends with the file and not with a CR LF, and the full length must still fit.
    EXPECT_EQ(scan(longest, 0x8086, 0, chunk).names.vendorName.size(), kMaxLineLength - 7);

    // The limit is on the line as read: trailing blanks count.
    const test::ScanResult blanks = scan(std::string(kMaxLineLength + 1, ' '), 0, 0, chunk);
    EXPECT_EQ(blanks.error, (FileError{kLineTooLong, kLineReadLocation}));
    // A matching line before the long one does not save the scan: it still ends in the error.
    const test::ScanResult failed = scan("v 8086 A\r\n" + tooLong + "\r\n", 0x8086, 0, chunk);
    EXPECT_EQ(failed.error, (FileError{kLineTooLong, kLineReadLocation}));
  }
}

TEST(ScanTest, ReadsTheFileOnceInWholeBlocks) {
  // Twenty blocks of entries for other adapters, and the entry wanted at the very end.
  std::string big;
  // Each entry is 37 bytes, because the number after '10ec' runs from 1000 to 9999 and keeps its
  // four digits. None can match vendor 8086.
  for (int i = 0; big.size() < 20 * kBlockSize; ++i) {
    big += "d 10ec" + std::to_string(1000 + i % 9000) + " Some Ethernet Controller\r\n";
  }
  big += "v 8086 Intel\r\n";
  MemorySource source(big, kBlockSize);
  const VendorKey v = buildVendorKey(0x8086);
  const test::ScanResult o = test::scanSource(source, v, buildDeviceKey(v, 0x100E));
  EXPECT_EQ(o.names.vendorName, "Intel");
  // The loop stops at most 36 bytes past 20 blocks and the Intel line adds 14, so with blocks of
  // more than 50 bytes the size is 20 full blocks and a part of one. That makes 22 reads: 20 full,
  // one partial, and one that finds the end. A second pass over the file would raise the count.
  EXPECT_EQ(source.reads, big.size() / kBlockSize + 2);
}

TEST(ScanTest, ABreakRequestStopsTheScanAtTheNextBlock) {
  class BreakingSource final : public ByteSource {
   public:
    BreakingSource(std::string bytes, FakeBreak& brk) : inner_(std::move(bytes), 8), brk_(brk) {}
    SourceRead read(std::span<char> into) override {
      // The request is raised during the read, so the scan already has a block in hand when the
      // flag can first be seen. That block is 'v 8086 A', 8 bytes without its line end.
      brk_.requested = true;
      return inner_.read(into);
    }

   private:
    MemorySource inner_;
    FakeBreak& brk_;
  };
  FakeBreak brk;
  BreakingSource source("v 8086 A\r\nv 8086 B\r\nv 8086 C\r\n", brk);
  const VendorKey v = buildVendorKey(0x8086);
  const test::ScanResult o = test::scanSource(source, v, buildDeviceKey(v, 0), &brk);
  EXPECT_TRUE(o.interrupted);
  EXPECT_FALSE(o.error.has_value());
  EXPECT_TRUE(brk.requested) << "the request is left for the next item to act on";
}

TEST(ScanTest, AnInterruptedOpenOrReadEndsTheScanOnlyForABreak) {
  // Reads and opens that a signal cuts short (EINTR) a number of times before they succeed.
  class InterruptedSource final : public ByteSource {
   public:
    InterruptedSource(std::string bytes, int interruptions, FakeBreak& brk, bool breakOnSignal)
        : inner_(std::move(bytes), 8),
          interruptions_(interruptions),
          brk_(brk),
          breakOnSignal_(breakOnSignal) {}
    SourceRead read(std::span<char> into) override {
      // An interrupted read takes nothing from inner_, so a retry gets the bytes this call would
      // have given. The flag is set before EINTR is returned, because it is what tells a break
      // from any other signal.
      if (interruptions_ > 0) {
        --interruptions_;
        brk_.requested = breakOnSignal_;
        return {0, EINTR};
      }
      return inner_.read(into);
    }

   private:
    MemorySource inner_;
    int interruptions_;
    FakeBreak& brk_;
    bool breakOnSignal_;
  };
  const VendorKey v = buildVendorKey(0x8086);
  const DeviceKey d = buildDeviceKey(v, 0x100E);
  const std::string db = "v 8086 Intel\r\nd 8086100e 82540EM\r\n";
  const test::Names found{"Intel", "82540EM"};
  for (const bool isBreak : {false, true}) {
    FakeBreak brk;
    InterruptedSource source(db, 3, brk, isBreak);
    const test::ScanResult read = test::scanSource(source, v, d, &brk);
    EXPECT_FALSE(read.error.has_value()) << isBreak;
    EXPECT_EQ(read.interrupted, isBreak);
    // A break comes with the very first read, before any line is complete, so there are no names
    // to return. Without one the three failed reads are repeated and both names are found.
    EXPECT_EQ(read.names, isBreak ? test::Names{} : found);

    class InterruptedOpens final : public Database {
     public:
      InterruptedOpens(std::string bytes, FakeBreak& brk, bool breakOnSignal)
          : inner_(std::move(bytes)), database_(inner_), brk_(brk), breakOnSignal_(breakOnSignal) {}
      DatabaseResult open() override {
        // The first two calls are cut short and the third reaches database_. Counting every call,
        // the interrupted ones included, shows how often the scan tried.
        if (++opens <= 2) {
          brk_.requested = breakOnSignal_;
          return {.interrupted = true};
        }
        return database_.open();
      }
      DatabaseResult read(std::span<char> into) override { return database_.read(into); }
      void close() override {}
      void explain(DatabaseFailure /*failure*/) override {}
      int opens = 0;

     private:
      // database_ is built from inner_, and members are initialized in the order of their
      // declaration, so inner_ has to stay above it.
      MemorySource inner_;
      test::SourceDatabase database_;
      FakeBreak& brk_;
      bool breakOnSignal_;
    };
    // The run over the source leaves brk requested when isBreak is true, so the opens need a flag
    // that starts out clear.
    FakeBreak openBrk;
    InterruptedOpens interrupted(db, openBrk, isBreak);
    const test::ScanResult opened = test::scanDatabase(interrupted, v, d, &openBrk);
    const int opens = interrupted.opens;
    EXPECT_FALSE(opened.error.has_value()) << isBreak;
    EXPECT_EQ(opened.interrupted, isBreak);
    EXPECT_EQ(opens, isBreak ? 1 : 3) << "a break ends the wait at once, anything else retries";
    EXPECT_EQ(opened.names, isBreak ? test::Names{} : found);
  }
}

}  // namespace
}  // namespace tovrime

namespace tovrime {
namespace {

// Random databases built from the pieces that matter: keys, near-keys, line ends, Ctrl-Z,
// blanks, 0s and 1s at line ends, and the odd very long line.
std::string randomDatabase(std::mt19937& rng) {
  // Pieces are joined with nothing between them, so they also form lines that no single piece
  // holds. 'v 8086', '1' and a line end give an entry that loses its 1 again and matches with an
  // empty name; a CR piece followed by an LF piece makes one line end.
  static const char* const kPieces[] = {"v 8086",
                                        "d 8086100e",
                                        "v 8086 Intel",
                                        "d 8086100e NIC",
                                        "v 8080",
                                        "d 8086100f",
                                        " ",
                                        "0",
                                        "1",
                                        "\r",
                                        "\n",
                                        "\r\n",
                                        "\x1A",
                                        "\t",
                                        "x",
                                        "v",
                                        "d",
                                        "4",
                                        "e",
                                        "v 80861 X",
                                        "d 8086100eName",
                                        "\r\n\n"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(0, 400);
  std::string db;
  const int n = count(rng);
  for (int i = 0; i < n; ++i) {
    const std::size_t p = piece(rng);
    // Rarely: a line near the length limit, or over it.
    if (p == 0 && count(rng) == 0) {
      db += std::string(32745 + count(rng) % 10, 'y');
    }
    db += kPieces[p];
  }
  // Ctrl-Z is common in the pieces; mostly keep it out so that the scan reads on.
  if (count(rng) % 4 != 0) {
    // 300 of the 401 values that count can give are not multiples of 4, so about three databases
    // in four lose their Ctrl-Z bytes. The others keep them and test the early stop.
    db.erase(std::remove(db.begin(), db.end(), '\x1A'), db.end());
  }
  return db;
}

TEST(ScanTest, AgreesWithAPlainReadingOnRandomDatabases) {
  // A fixed seed makes a failing round repeatable with the same standard library. Another library
  // may turn the same generator output into other databases, as the distributions are not
  // specified bit for bit.
  std::mt19937 rng(20261220);
  const VendorKey v = buildVendorKey(0x8086);
  const DeviceKey d = buildDeviceKey(v, 0x100E);
  for (int round = 0; round < 400; ++round) {
    const std::string db = randomDatabase(rng);
    // The expected result is worked out once for each database, from the same key texts the scan
    // uses, and must hold for all four chunk sizes.
    const test::ReferenceResult expected = test::referenceScan(db, v.text(), d.text());
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{37}, kBlockSize}) {
      MemorySource source(db, chunk);
      const test::ScanResult o = test::scanSource(source, v, d);
      EXPECT_EQ(o.error.has_value(), expected.lineTooLong)
          << "round " << round << " chunk " << chunk;
      // After a line that is too long only the error is compared, not the names gathered up to
      // that point.
      if (!expected.lineTooLong) {
        EXPECT_EQ(o.names, expected.names) << "round " << round << " chunk " << chunk;
      }
    }
  }
}

TEST(ScanTest, TheFastestFilterIsTheOneTheProcessorHas) {
  // What the kernel read off the processor, against the program's own CPUID check.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  // The loop has no body: it leaves the first 'flags' line in line. If there is none, line ends up
  // empty and AVX2 counts as absent.
  while (std::getline(cpuinfo, line) && !line.starts_with("flags")) {
  }
  const auto paths = availableFilterPaths();
#if defined(__x86_64__)
  // The blanks on both sides make this a match of the whole word, and the one appended to line
  // lets it match as the last flag too. SSE2 belongs to every x86-64 processor, so it is the
  // answer without AVX2. The last path in the list is taken as the fastest.
  const bool avx2 = (line + " ").find(" avx2 ") != std::string::npos;
  EXPECT_EQ(paths.back(), avx2 ? FilterPath::kAvx2 : FilterPath::kSse2) << line;
#elif defined(__aarch64__)
  EXPECT_EQ(paths.back(), FilterPath::kNeon);
#else
  EXPECT_EQ(paths.back(), FilterPath::kWords);
#endif
}

TEST(ScanTest, EveryFilterPathFindsTheSamePlaces) {
  std::mt19937 rng(7);
  const VendorKey v = buildVendorKey(0x1AF4);
  const DeviceKey d = buildDeviceKey(v, 0x1041);
  // Bytes of the keys, line ends and Ctrl-Z make up most of this small set, so candidates and
  // near-candidates are frequent. The - 1 keeps the literal's NUL out of the draw.
  const char alphabet[] = "vd4 1\x1A\r\nxa";
  // The filters may read up to kEntryFilterOverread bytes past the end of the range. The tail
  // gives them memory to do so, and it stays 'x' in every round because only the first 4096 bytes
  // are redrawn.
  std::string data(4096 + kEntryFilterOverread, 'x');
  for (int round = 0; round < 50; ++round) {
    for (std::size_t i = 0; i < 4096; ++i) {
      data[i] = alphabet[rng() % (sizeof alphabet - 1)];
    }
    // The starts and ends put range edges in awkward places for 32-byte registers: 31 is one byte
    // before such a boundary and 33 one byte after it, so 31 to 33 is a range of two bytes across
    // it.
    for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{31}}) {
      for (std::size_t to : {std::size_t{4096}, std::size_t{4000}, std::size_t{33}}) {
        std::vector<std::size_t> scalar;
        // A result below to is a hit, and the search resumes one byte after it; anything else
        // means that no hit is left. Collecting every hit, not just the first, catches a path that
        // goes wrong further into the range.
        for (std::size_t at = from;
             (at = findEntryCandidateScalar(data.data(), at, to, candidateKeysOf(v, d))) < to;
             ++at) {
          scalar.push_back(at);
        }
        for (const FilterPath path : availableFilterPaths()) {
          std::vector<std::size_t> found;
          for (std::size_t at = from;
               (at = candidateFinder(path)(data.data(), at, to, candidateKeysOf(v, d))) < to;
               ++at) {
            found.push_back(at);
          }
          EXPECT_EQ(found, scalar) << "path " << static_cast<int>(path);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tovrime
