// TOVRIME.EXE: which network adapter is in this machine? Real mode, the machine's own PCI BIOS.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/console.h"
#include "core/main_sequence.h"
#include "core/probe.h"
#include "dos/command_tail.h"
#include "dos/dos_database.h"
#include "dos/dos_scan_memory.h"
#include "dos/dos_services.h"
#include "dos/interrupt_hooks.h"
#include "pcbios/bios_interrupts.h"
#include "pcbios/cell_screen.h"
#include "pcbios/keyboard_break.h"
#include "pcbios/real_mode.h"

extern "C" {
// From the linker script: the paragraphs from the PSP to the top of the stack.
extern char programParagraphs[];
// start.S: a far return to the PSP, whose INT 20h ends a program on DOS 1.
[[noreturn]] void endFromPsp(std::uint32_t psp);
std::uint8_t dosMain(std::uint32_t psp);
}

namespace {

using namespace tovrime;
using namespace tovrime::dos;
using namespace tovrime::pcbios;

constexpr std::string_view kUsage =
    "Usage: TOVRIME [/?]\r\n"
    "Reports which network adapter is in this machine: the first PCI function of\r\n"
    "class 020000h (Ethernet), where it sits on the bus, its vendor and device IDs\r\n"
    "and their names.\r\n"
    "\r\n"
    "The names come from PCI.DBN in the current directory, else, from DOS 3 on,\r\n"
    "from the directory that holds TOVRIME.EXE.\r\n"
    "\r\n"
    "ERRORLEVEL: 0 the report was shown; 1 no Ethernet adapter, or the PCI search or\r\n"
    "a read failed; 2 the database could not be read; 4 not enough memory;\r\n"
    "130 Ctrl+Break.\r\n"
    "\r\n"
    "  /?  shows this help\r\n"
    "\r\n"
    "The FreeDOS package's manual: %DOSDIR%\\DOC\\TOVRIME\\TOVRIME.TXT\r\n";

// The PSP's command tail: its length at 80h, the text from 81h up to the CR.
bool commandAsksForUsage(std::uint16_t psp) {
  constexpr std::uint16_t kTailLength = 0x80;
  std::array<char, 127> tail{};
  std::size_t n = 0;
  const std::uint8_t length = peekByte(psp, kTailLength);
  while (n < length && n < tail.size()) {
    const auto c =
        static_cast<char>(peekByte(psp, static_cast<std::uint16_t>(kTailLength + 1 + n)));
    if (c == '\r') {
      break;
    }
    tail[n++] = c;
  }
  return asksForUsage(std::string_view(tail.data(), n));
}

ExitStatus report(std::uint8_t dosMajor, std::uint16_t psp, DosScanMemory& memory) {
  const HookedVectors hooks(dosMajor);
  KeyboardBreak breakFlag;
  const TextMode mode = currentTextMode();
  CellScreen screen(mode);
  Console console(screen, breakFlag, mode.width, mode.column + 1);
  BiosInterrupts interrupts;
  Probe probe(interrupts);
  DosDatabase database(dosMajor, psp);
  return runReport(RunSeams{.probe = probe,
                            .console = console,
                            .database = database,
                            .scanMemory = memory,
                            .breakFlag = breakFlag});
}

}  // namespace

std::uint8_t dosMain(std::uint32_t psp) {
  const std::uint8_t major = dosMajorVersion();
  if (major < 2) {
    writeStandardOutput("No DOS 2.0+\r\n");
    endFromPsp(psp);
  }
  if (commandAsksForUsage(static_cast<std::uint16_t>(psp))) {
    writeStandardOutput(kUsage);
    return static_cast<std::uint8_t>(ExitStatus::kSuccess);
  }
  // DOS gave the program all it had; what it keeps is the image, its bss and its stack, then
  // the three segments of the scan.
  const auto paragraphs =
      static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(programParagraphs));
  if (!resizeProgramBlock(static_cast<std::uint16_t>(psp), paragraphs)) {
    writeStandardOutput("Program too big\r\n");
    return static_cast<std::uint8_t>(ExitStatus::kOutOfMemory);
  }
  DosScanMemory memory;
  if (!memory.allocated()) {
    writeStandardOutput("Program too big\r\n");
    return static_cast<std::uint8_t>(ExitStatus::kOutOfMemory);
  }
  return static_cast<std::uint8_t>(report(major, static_cast<std::uint16_t>(psp), memory));
}
