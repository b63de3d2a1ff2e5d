// tovrime.bin: which network adapter is in this machine? Started by the BIOS from a floppy, a
// stick or a CD, with no operating system: real mode, the machine's own PCI BIOS, the database
// read from the boot medium through int 13h. After the report the BIOS boots its next device.
#include <array>
#include <cstdint>
#include <string_view>

#include "biosboot/bios_disk.h"
#include "biosboot/boot_medium_database.h"
#include "biosboot/break_hook.h"
#include "biosboot/conventional_memory.h"
#include "core/console.h"
#include "core/main_sequence.h"
#include "core/probe.h"
#include "pcbios/bios_interrupts.h"
#include "pcbios/cell_screen.h"
#include "pcbios/far_text_store.h"
#include "pcbios/keyboard_break.h"
#include "pcbios/real_mode.h"

extern "C" {
// From the linker script: the paragraphs from the image's first byte to the top of the stack.
extern char programParagraphs[];
// start.S: "Press any key to continue.", and the wait for it before int 18h (int 19h).
extern const char keyPrompt[];
extern const char keyPromptEnd[];
[[noreturn]] void waitForKeyAndBoot();
[[noreturn]] void biosMain(std::uint32_t drive);
}

namespace {

using namespace tovrime;
using namespace tovrime::biosboot;
using namespace tovrime::pcbios;

// The reader's sectors: four of a CD's, or sixteen of a stick's.
constexpr std::size_t kSectorBufferSize = 8192;

// Int 12h: conventional memory's top as a paragraph (its KiB times 64).
std::uint16_t conventionalTop() {
  Processor regs;
  softwareInterrupt(0x12, regs);
  // Conventional memory ends at 640 KiB, where video memory begins, whatever AX says.
  const std::uint32_t kib = regs.ax < 640 ? regs.ax : 640;
  return static_cast<std::uint16_t>(kib * 64);
}

void report(std::uint8_t drive, CellScreen& screen, const TextMode& mode) {
  const BreakHook hook;
  KeyboardBreak breakFlag;
  Console console(screen, breakFlag, mode.width, mode.column + 1);
  const auto paragraphs =
      static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(programParagraphs));
  const ConventionalLayout memory = layOutConventional(
      static_cast<std::uint16_t>(dataSegment() + paragraphs), conventionalTop(), kStoreParagraphs);
  BiosDisk disk(drive, memory.bounce);
  std::array<char, kSectorBufferSize> sectorBuffer{};
  BootMediumDatabase database(disk, sectorBuffer);
  FarScanMemory scanMemory(memory.stores);
  BiosInterrupts interrupts;
  Probe probe(interrupts);
  runReport(RunSeams{.probe = probe,
                     .console = console,
                     .database = database,
                     .scanMemory = scanMemory,
                     .breakFlag = breakFlag});
  // The prompt on a row of its own, also after a report that ended inside its row, and after a
  // break, which the console acted on by showing nothing more.
  console.closeRow();
  breakFlag.acknowledge();
}

}  // namespace

void biosMain(std::uint32_t drive) {
  const TextMode mode = currentTextMode();
  CellScreen screen(mode);
  report(static_cast<std::uint8_t>(drive), screen, mode);
  screen.put(std::string_view(keyPrompt, keyPromptEnd));
  screen.showCursor();
  waitForKeyAndBoot();
}
