/*
 * Runs the complete report against fakes and compares the printed text, the exit status and the
 * number of interrupt calls. Scripted replies reach the probe through an interrupt vector table,
 * the database comes from memory, and the output passes through a real Console and Utf8Screen into
 * a sink that keeps it. The table of outcomes goes through runWith, which builds fresh fakes for
 * each case. The break test puts the same pieces together by hand, since it has to raise the
 * request before the run, in the middle of the output or during a database read.
 */
#include "core/main_sequence.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fake_bios.h"
#include "linux/scan_memory.h"
#include "linux/utf8_screen.h"
#include "test_util.h"

namespace tovrime {
namespace {

using test::failed;
using test::FakeBreak;
using test::found;
using test::RecordingHandler;
using test::StringSink;
using test::word;

const std::string kMissing =
    "Cannot find Network adapter - Remark: This program will not run under Windows!\n";
const std::string kHeading =
    "TOVRIME has determined the following network adapter from reading the PCI bus:\n";
// The location for a search that answers 0018h: the high byte is the bus, 0, the next five bits
// the device, 18h >> 3 = 3, and the low three bits the function, 0. It must stay below kHeading,
// as globals of one file are initialised in order.
const std::string kReport = "\n" + kHeading + "\nBus:  0  Device:  3  Function:  0 \n\n";

struct Outcome {
  std::string text;
  ExitStatus status;
  // Shows how far the probe got: 1 is the search alone, 2 adds the vendor read, 3 the device read.
  std::size_t calls;
};

const std::string kIntelDb = "v 8086 Intel\r\nd 8086100e 82540EM Gigabit Ethernet Controller\r\n";

// pci.dbn holding `bytes`, or missing.
struct FakeDatabase {
  // Without bytes the database gets ENOENT, which the report turns into error 53. The source is
  // declared before the database because members are constructed in that order and the database is
  // handed the source.
  explicit FakeDatabase(const std::optional<std::string>& bytes, std::size_t chunk = 1 << 16)
      : source(bytes.value_or(""), chunk), database(source, bytes ? 0 : ENOENT) {}
  test::MemorySource source;
  test::SourceDatabase database;
};

// The run over a probe, with its console on an 80-column screen and the program's scan memory.
ExitStatus run(Probe& probe, ByteSink& sink, FakeBreak& brk, Database& database) {
  Utf8Screen screen(sink);
  Console console(screen, brk, 80);
  HeapScanMemory memory;
  // The console and the run get the same brk, so a request raised while a line is being written is
  // seen by both.
  const ExitStatus status = runReport(RunSeams{.probe = probe,
                                               .console = console,
                                               .database = database,
                                               .scanMemory = memory,
                                               .breakFlag = brk});
  return status;
}

// A PCI BIOS answering with `replies` (installed in vector 1Ah, or not), and the probe over it.
struct PciMachine {
  // The probe is already constructed when this body installs the handler, so it has to find the
  // handler in the table when it makes a call.
  explicit PciMachine(std::vector<RecordingHandler::Reply> replies, bool installed = true)
      : bios(std::move(replies)) {
    if (installed) {
      vectors.install(kPciBiosInterrupt, bios);
    }
  }
  InterruptVectorTable vectors;
  RecordingHandler bios;
  Probe probe{vectors};
};

Outcome runWith(std::vector<RecordingHandler::Reply> replies, bool installed = true,
                const std::optional<std::string>& database = kIntelDb) {
  PciMachine machine(std::move(replies), installed);
  StringSink sink;
  FakeBreak brk;
  FakeDatabase db(database);
  const ExitStatus status = run(machine.probe, sink, brk, db.database);
  return {sink.text, status, machine.bios.calls.size()};
}

TEST(MainSequenceTest, ReportsEachOutcomeInItsFixedWords) {
  struct Case {
    const char* name;
    // Given out in call order: search, vendor ID, device ID. A failed reply ends the run, so
    // nothing is listed after it.
    std::vector<RecordingHandler::Reply> replies;
    // When false, vector 1Ah has no handler and no call is counted; an installed handler without
    // replies is still called three times.
    bool installed;
    std::optional<std::string> database;
    // A failed search shows the status from the reply's high byte: 8600h prints as 86 with its
    // meaning, 8100h as decimal 129.
    std::string expected;
    ExitStatus status;
    std::size_t calls;
  };
  // An adapter counts as found when location, vendor and device do not add up to zero in 16 bits.
  // 0000h + 0001h + FFFFh wraps to 0 and is reported missing, while 0018h + FFFFh + FFFFh leaves
  // 0016h and is reported as an adapter.
  const std::vector<Case> cases = {
      {"adapter found and named",
       {found(0x0018), word(0x8086), word(0x100E)},
       true,
       kIntelDb,
       kReport + "PCI vendor: 8086 = Intel\n"
                 "PCI device: 100E = 82540EM Gigabit Ethernet Controller\n",
       ExitStatus::kSuccess,
       3},
      {"adapter the database does not know",
       {found(0x0018), word(0x1AF4), word(0x1041)},
       true,
       kIntelDb,
       kReport + "PCI vendor: 1AF4 = \nPCI device: 1041 = \n",
       ExitStatus::kSuccess,
       3},
      {"highest location",
       {found(0xFFFF), word(0x8086), word(0x100E)},
       true,
       "",
       "\n" + kHeading + "\nBus:  255  Device:  31  Function:  7 \n\n" +
           "PCI vendor: 8086 = \nPCI device: 100E = \n",
       ExitStatus::kSuccess,
       3},
      {"no database",
       {found(0x0018), word(0x8086), word(0x100E)},
       true,
       std::nullopt,
       kReport + "\nError 53 at pgm-ctr: 310",
       ExitStatus::kDatabaseError,
       3},
      {"search fails with 86h",
       {failed(0x8600)},
       true,
       kIntelDb,
       kMissing + "Error reading PCI class code: 86 = device not found \n",
       ExitStatus::kAdapterReportFailed,
       1},
      {"search fails with 81h",
       {failed(0x8100)},
       true,
       kIntelDb,
       kMissing + "Error reading PCI class code:  129 \n",
       ExitStatus::kAdapterReportFailed,
       1},
      {"search fails with status 0",
       {failed(0x0000)},
       true,
       kIntelDb,
       kMissing + "Error reading PCI class code:  0 \n",
       ExitStatus::kAdapterReportFailed,
       1},
      {"vendor read fails",
       {found(0x0018), failed(0x8700)},
       true,
       kIntelDb,
       "Error reading vendor ID\n",
       ExitStatus::kAdapterReportFailed,
       2},
      {"device read fails",
       {found(0x0018), word(0x8086), failed(0x8700)},
       true,
       kIntelDb,
       "Error reading device ID\n",
       ExitStatus::kAdapterReportFailed,
       3},
      {"sum wraps to zero",
       {found(0x0000), word(0x0001), word(0xFFFF)},
       true,
       kIntelDb,
       kMissing,
       ExitStatus::kAdapterReportFailed,
       3},
      {"FFFFh IDs at 0018h sum to 0016h",
       {found(0x0018), word(0xFFFF), word(0xFFFF)},
       true,
       "v ffff None\r\n",
       kReport + "PCI vendor: FFFF = None\nPCI device: FFFF = \n",
       ExitStatus::kSuccess,
       3},
      {"no PCI BIOS at all", {}, false, kIntelDb, kMissing, ExitStatus::kAdapterReportFailed, 0},
      {"a BIOS that ignores the request",
       {},
       true,
       kIntelDb,
       kMissing,
       ExitStatus::kAdapterReportFailed,
       3},
  };
  for (const Case& c : cases) {
    const Outcome o = runWith(c.replies, c.installed, c.database);
    EXPECT_EQ(o.text, c.expected) << c.name;
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_EQ(o.calls, c.calls) << c.name << ": interrupt calls made";
  }
}

TEST(MainSequenceTest, BreakEndsTheRunSilently) {
  // At the start of the run: no PCI call is made.
  {
    PciMachine machine({found(0x0018), word(1), word(2)});
    StringSink sink;
    FakeBreak brk;
    brk.requested = true;
    FakeDatabase db(kIntelDb);
    EXPECT_EQ(run(machine.probe, sink, brk, db.database), ExitStatus::kInterrupted);
    EXPECT_EQ(sink.text, "");
    EXPECT_TRUE(machine.bios.calls.empty());
  }
  // During the report: the rows printed so far stay; the next item is not printed.
  {
    PciMachine machine({found(0x0018), word(1), word(2)});
    class BreakAfterHeading final : public ByteSink {
     public:
      explicit BreakAfterHeading(FakeBreak& b) : brk_(b) {}
      void write(std::string_view bytes) override {
        text += bytes;
        // Matches only if the heading starts a write of its own, apart from the blank line before
        // it. The text is stored first, so the heading that triggers the request is still in the
        // result.
        if (bytes.starts_with("TOVRIME")) {
          brk_.requested = true;
        }
      }
      std::string text;

     private:
      FakeBreak& brk_;
    };
    FakeBreak brk;
    BreakAfterHeading sink(brk);
    FakeDatabase db(kIntelDb);
    EXPECT_EQ(run(machine.probe, sink, brk, db.database), ExitStatus::kInterrupted);
    // The line ends after the heading still come: only items look at the request.
    EXPECT_EQ(sink.text, "\n" + kHeading + "\n");
  }
  // During the database scan: the location report stays, no name line follows.
  {
    PciMachine machine({found(0x0018), word(0x8086), word(0x100E)});
    StringSink sink;
    FakeBreak brk;
    class PressedDuringRead final : public ByteSource {
     public:
      explicit PressedDuringRead(FakeBreak& b) : brk_(b) {}
      SourceRead read(std::span<char> into) override {
        // Raised before any bytes are handed over, so the request is pending by the time the scan
        // gets its first block. The location report is already out by then.
        brk_.requested = true;
        return inner_.read(into);
      }

     private:
      // Names both IDs, so without the break two name lines would follow the report.
      test::MemorySource inner_{kIntelDb, 4};
      FakeBreak& brk_;
    };
    PressedDuringRead pressed(brk);
    test::SourceDatabase database(pressed);
    EXPECT_EQ(run(machine.probe, sink, brk, database), ExitStatus::kInterrupted);
    EXPECT_EQ(sink.text, kReport);
    // Each read raises the request again, yet the run acknowledges it just once.
    EXPECT_EQ(brk.acknowledged, 1);
  }
}

}  // namespace
}  // namespace tovrime
