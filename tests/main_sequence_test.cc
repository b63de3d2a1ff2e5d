/*
 * Runs runReport against a scripted PCI BIOS and compares the console text, the exit status and
 * the number of interrupt calls. runWith builds a fresh vector table, handler, probe and console
 * for each run, so no state passes from one case to the next. The first test goes through a table
 * of BIOS replies; the second raises the break before the run and then in the middle of the
 * output.
 */
#include "report/main_sequence.h"

#include <gtest/gtest.h>

#include "fake_bios.h"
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

struct Outcome {
  std::string text;
  ExitStatus status;
  std::size_t calls;
};

// With installed false there is no handler in the table at all, which differs from a handler with
// an empty list of replies: the table below expects 0 calls for the first and 3 for the second.
Outcome runWith(std::vector<RecordingHandler::Reply> replies, bool installed = true) {
  InterruptVectorTable vectors;
  RecordingHandler bios(std::move(replies));
  if (installed) {
    vectors.install(kPciBiosInterrupt, bios);
  }
  Probe probe(vectors);
  StringSink sink;
  FakeBreak brk;
  Console console(sink, brk, 80);
  const ExitStatus status = runReport(probe, console);
  return {sink.text, status, bios.calls.size()};
}

// The replies come in the order of the calls: the search for the adapter, then the vendor ID, then
// the device ID. A failing call ends the sequence, so the expected count of calls shows where it
// stopped.
TEST(MainSequenceTest, ReportsEachOutcomeInItsFixedWords) {
  struct Case {
    const char* name;
    std::vector<RecordingHandler::Reply> replies;
    bool installed;
    std::string expected;
    ExitStatus status;
    std::size_t calls;
  };
  // The location word holds the bus in its high byte, the device in bits 3 to 7 and the function
  // in bits 0 to 2: 0018h is device 3, function 0, and FFFFh is 255, 31, 7. A failure's status is
  // the high byte, so 8100h prints as 129. The adapter counts as missing when location, vendor and
  // device add up to 0 in 16 bits: 0000h + 0001h + FFFFh wraps to 0, while 0018h + FFFFh + FFFFh
  // leaves 0016h.
  const std::vector<Case> cases = {
      {"adapter found", {found(0x0018), word(0x1AF4), word(0x1041)}, true,
       "\n" + kHeading + "\nBus:  0  Device:  3  Function:  0 \n\n", ExitStatus::kSuccess, 3},
      {"highest location", {found(0xFFFF), word(0x8086), word(0x100E)}, true,
       "\n" + kHeading + "\nBus:  255  Device:  31  Function:  7 \n\n", ExitStatus::kSuccess, 3},
      {"search fails with 86h", {failed(0x8600)}, true,
       kMissing + "Error reading PCI class code: 86 = device not found \n",
       ExitStatus::kAdapterReportFailed, 1},
      {"search fails with 81h", {failed(0x8100)}, true,
       kMissing + "Error reading PCI class code:  129 \n", ExitStatus::kAdapterReportFailed, 1},
      {"search fails with status 0", {failed(0x0000)}, true,
       kMissing + "Error reading PCI class code:  0 \n", ExitStatus::kAdapterReportFailed, 1},
      {"vendor read fails", {found(0x0018), failed(0x8700)}, true, "Error reading vendor ID\n",
       ExitStatus::kAdapterReportFailed, 2},
      {"device read fails", {found(0x0018), word(0x8086), failed(0x8700)}, true,
       "Error reading device ID\n", ExitStatus::kAdapterReportFailed, 3},
      {"sum wraps to zero", {found(0x0000), word(0x0001), word(0xFFFF)}, true, kMissing,
       ExitStatus::kAdapterReportFailed, 3},
      {"FFFFh IDs at 0018h sum to 0016h", {found(0x0018), word(0xFFFF), word(0xFFFF)}, true,
       "\n" + kHeading + "\nBus:  0  Device:  3  Function:  0 \n\n", ExitStatus::kSuccess, 3},
      {"no PCI BIOS at all", {}, false, kMissing, ExitStatus::kAdapterReportFailed, 0},
      {"a BIOS that ignores the request", {}, true, kMissing, ExitStatus::kAdapterReportFailed, 3},
  };
  for (const Case& c : cases) {
    const Outcome o = runWith(c.replies, c.installed);
    EXPECT_EQ(o.text, c.expected) << c.name;
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_EQ(o.calls, c.calls) << c.name << ": interrupt calls made";
  }
}

TEST(MainSequenceTest, BreakEndsTheRunSilently) {
  // At the start of the run: no PCI call is made.
  {
    InterruptVectorTable vectors;
    RecordingHandler bios({found(0x0018), word(1), word(2)});
    vectors.install(kPciBiosInterrupt, bios);
    Probe probe(vectors);
    StringSink sink;
    FakeBreak brk;
    // Set before runReport is called, so the first look at the flag already finds the request.
    brk.requested = true;
    Console console(sink, brk, 80);
    EXPECT_EQ(runReport(probe, console), ExitStatus::kInterrupted);
    EXPECT_EQ(sink.text, "");
    EXPECT_TRUE(bios.calls.empty());
  }
  // During the report: the rows printed so far stay; the next item is not printed.
  {
    InterruptVectorTable vectors;
    RecordingHandler bios({found(0x0018), word(1), word(2)});
    vectors.install(kPciBiosInterrupt, bios);
    Probe probe(vectors);
    // Raises the break from inside the output, at a known point. It looks at the start of a single
    // write, so it depends on the heading arriving in a write that begins with its text, apart
    // from the newline before it.
    class BreakAfterHeading final : public ByteSink {
     public:
      explicit BreakAfterHeading(FakeBreak& b) : brk_(b) {}
      void write(std::string_view bytes) override {
        text += bytes;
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
    Console console(sink, brk, 80);
    EXPECT_EQ(runReport(probe, console), ExitStatus::kInterrupted);
    // The line ends after the heading still come: only items look at the request.
    EXPECT_EQ(sink.text, "\n" + kHeading + "\n");
  }
}

}  // namespace
}  // namespace tovrime
