// TOVRIME.EXE: which network adapter is in this machine? Real mode, the machine's own PCI BIOS.
#include <cstdint>

#include "core/console.h"
#include "core/main_sequence.h"
#include "core/probe.h"
#include "dos/dos_database.h"
#include "dos/dos_scan_memory.h"
#include "dos/dos_services.h"
#include "dos/interrupt_hooks.h"
#include "pcbios/bios_interrupts.h"
#include "pcbios/cell_screen.h"
#include "pcbios/keyboard_break.h"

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
