/*
 * Wraps single int 21h calls. Each function prepares a register image with the DOS function number
 * in AH, adds its own arguments, raises the interrupt and takes any result from the same image.
 * Where failure is reported, it is read from the carry flag.
 */
#include "dos/dos_services.h"

#include <array>

#include "pcbios/real_mode.h"

namespace tovrime::dos {

using pcbios::dataCall;
using pcbios::offsetOf;
using pcbios::softwareInterrupt;
namespace {

constexpr std::uint8_t kDos = 0x21;

}  // namespace

std::uint8_t dosMajorVersion() {
  Processor regs = dataCall(0x3000);
  softwareInterrupt(kDos, regs);
  return regs.al();
}

bool resizeProgramBlock(std::uint16_t psp, std::uint16_t paragraphs) {
  Processor regs = dataCall(0x4A00);
  regs.es = psp;
  regs.bx = paragraphs;
  softwareInterrupt(kDos, regs);
  return !regs.carry();
}

std::optional<std::uint16_t> allocateParagraphs(std::uint16_t paragraphs) {
  Processor regs = dataCall(0x4800);
  regs.bx = paragraphs;
  softwareInterrupt(kDos, regs);
  // With the carry set AX holds an error code, which must not pass for a segment.
  if (regs.carry()) {
    return std::nullopt;
  }
  return regs.ax;
}

void freeParagraphs(std::uint16_t segment) {
  Processor regs = dataCall(0x4900);
  regs.es = segment;
  softwareInterrupt(kDos, regs);
}

std::uint32_t vectorOf(std::uint8_t number) {
  Processor regs = dataCall(static_cast<std::uint16_t>(0x3500 | number));
  softwareInterrupt(kDos, regs);
  // Offset in the low half, segment in the high: 1234h:0010h gives 12340010h. setVector splits the
  // same layout, so a saved value can go back unchanged.
  return regs.bx | (static_cast<std::uint32_t>(regs.es) << 16);
}

void setVector(std::uint8_t number, std::uint32_t vector) {
  Processor regs = dataCall(static_cast<std::uint16_t>(0x2500 | number));
  regs.dx = vector & 0xFFFFU;
  regs.ds = static_cast<std::uint16_t>(vector >> 16);
  softwareInterrupt(kDos, regs);
}

void writeStandardOutput(std::string_view text) {
  // 09h ends at "$"; the messages hold none.
  std::array<char, 32> message{};
  std::size_t n = 0;
  for (const char c : text) {
    // At most 31 characters are kept, since the last place is for the "$"; the rest are dropped.
    if (n + 1 < message.size()) {
      message[n++] = c;
    }
  }
  message[n] = '$';
  Processor regs = dataCall(0x0900);
  regs.dx = offsetOf(message.data());
  softwareInterrupt(kDos, regs);
}

}  // namespace tovrime::dos
