/*
 * Checks how Probe turns its calls into BIOS register values, and the registers a handler leaves
 * into results. A scripted RecordingHandler stands in for the BIOS: its list holds the replies in
 * call order, and its calls member holds the registers as they arrived. It has to be installed
 * under kPciBiosInterrupt before the probe's first call. Registers persist inside the Probe
 * between calls, so the order of calls affects what a handler sees.
 */
#include "core/probe.h"

#include <gtest/gtest.h>

#include "fake_bios.h"

namespace tovrime {
namespace {

using test::failed;
using test::found;
using test::RecordingHandler;
using test::word;

TEST(ProbeTest, DecodesLocationWords) {
  struct Case {
    std::uint16_t word;
    std::uint16_t bus, device, function;
  };
  // The high byte is the bus, bits 7 to 3 the device and bits 2 to 0 the function. In 0x0A0B the
  // low byte 0Bh is 1 * 8 + 3, so device 1, function 3 on bus 10.
  const Case cases[] = {
      {0x0000, 0, 0, 0},  {0xFFFF, 255, 31, 7}, {0x8010, 128, 2, 0},
      {0x0A0B, 10, 1, 3}, {0x0018, 0, 3, 0},
  };
  for (const Case& c : cases) {
    const PciLocation l = decodeLocation(c.word);
    EXPECT_EQ(l, (PciLocation{c.word, c.bus, c.device, c.function})) << "word " << c.word;
  }
}

TEST(ProbeTest, SearchLoadsTheClassCodeAndAZeroBlock) {
  InterruptVectorTable vectors;
  RecordingHandler bios({found(0x0018)});
  vectors.install(kPciBiosInterrupt, bios);
  Probe probe(vectors);
  const SearchResult r = probe.findClassCode();

  ASSERT_EQ(bios.calls.size(), 1U);
  const Processor& at = bios.calls[0];
  EXPECT_EQ(at.ax, 0xB103);
  EXPECT_EQ(at.ecx, 0x00020000U);
  // SI is the index of the match wanted; 0 asks for the first.
  EXPECT_EQ(at.si, 0);
  EXPECT_EQ(at.bx, 0);
  EXPECT_EQ(at.dx, 0);
  EXPECT_EQ(at.di, 0);
  EXPECT_EQ(at.bp, 0);
  EXPECT_EQ(at.ds, 0);
  EXPECT_EQ(at.es, 0);
  EXPECT_EQ(at.flags & kCarryFlag, 0);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.locationWord, 0x0018);
}

TEST(ProbeTest, RegistersCarryOverFromCallToCall) {
  InterruptVectorTable vectors;
  RecordingHandler bios({
      [](Processor& cpu) {
        found(0x0A0B)(cpu);
        cpu.ecx = 0x12345555;  // CX and the upper half as some BIOS leaves them
        cpu.dx = 0x1111;
        cpu.si = 0x2222;
        cpu.bp = 0x3333;
        cpu.ds = 0x4444;
        cpu.es = 0x5555;
        cpu.setCarry(true);  // a set carry is stored, and the next call starts clear
        cpu.setAh(0);
      },
      word(0x8086),
      word(0x100E),
  });
  vectors.install(kPciBiosInterrupt, bios);
  Probe probe(vectors);
  // The reply sets the carry but leaves AH 0, so the result has to take its carry from the flag
  // and not from the status.
  EXPECT_TRUE(probe.findClassCode().carry);
  const ReadResult vendor = probe.readConfigWord(0x0A0B, kVendorIdOffset);
  const ReadResult device = probe.readConfigWord(0x0A0B, kDeviceIdOffset);

  ASSERT_EQ(bios.calls.size(), 3U);
  const Processor& v = bios.calls[1];
  EXPECT_EQ(v.ax, 0xB109);
  EXPECT_EQ(v.bx, 0x0A0B);
  EXPECT_EQ(v.di, 0);
  EXPECT_EQ(v.ecx, 0x12345555U);  // the CX the search returned, upper half untouched
  EXPECT_EQ(v.dx, 0x1111);
  EXPECT_EQ(v.si, 0x2222);
  EXPECT_EQ(v.bp, 0x3333);
  EXPECT_EQ(v.ds, 0x4444);
  EXPECT_EQ(v.es, 0x5555);
  EXPECT_EQ(v.flags & kCarryFlag, 0);
  const Processor& d = bios.calls[2];
  EXPECT_EQ(d.di, 2);
  EXPECT_EQ(d.ecx & 0xFFFF, 0x8086U);  // the vendor ID is the device read's CX input
  EXPECT_EQ(vendor.word, 0x8086);
  EXPECT_EQ(device.word, 0x100E);
  EXPECT_FALSE(vendor.carry);
  EXPECT_FALSE(device.carry);
}

TEST(ProbeTest, FailedSearchTakesTheStatusFromAh) {
  // The status is the high byte of AX: 0x86FF still gives 86h, whatever AL holds. A failure with
  // AH 0 keeps status 0, so only the carry marks it as failed.
  const std::pair<std::uint16_t, std::uint8_t> cases[] = {
      {0x8600, 0x86}, {0x86FF, 0x86}, {0x8100, 0x81}, {0x0000, 0x00}};
  for (const auto& [ax, status] : cases) {
    InterruptVectorTable vectors;
    RecordingHandler bios({failed(ax)});
    vectors.install(kPciBiosInterrupt, bios);
    Probe probe(vectors);
    const SearchResult r = probe.findClassCode();
    EXPECT_TRUE(r.carry) << ax;
    EXPECT_EQ(r.status, status) << ax;
    EXPECT_EQ(r.locationWord, 0) << "BX untouched keeps its start value";
  }
}

TEST(ProbeTest, MissingOrDeafBiosGivesZerosAndNoCarry) {
  InterruptVectorTable empty;
  InterruptVectorTable deaf;
  RecordingHandler ignoring;  // returns with every register as it came
  deaf.install(kPciBiosInterrupt, ignoring);
  for (InterruptVectorTable* vectors : {&empty, &deaf}) {
    Probe probe(*vectors);
    const SearchResult s = probe.findClassCode();
    const ReadResult v = probe.readConfigWord(s.locationWord, kVendorIdOffset);
    const ReadResult d = probe.readConfigWord(s.locationWord, kDeviceIdOffset);
    EXPECT_FALSE(s.carry || v.carry || d.carry);
    EXPECT_EQ(s.locationWord, 0);
    EXPECT_EQ(v.word, 0);
    EXPECT_EQ(d.word, 0);
  }
  // Only the deaf table leads to this handler: one search and two reads make three calls.
  EXPECT_EQ(ignoring.calls.size(), 3U);
}

}  // namespace
}  // namespace tovrime
