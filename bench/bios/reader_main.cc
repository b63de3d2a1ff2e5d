// reader.bin, the floor of the BIOS benchmark: started by the same boot code as tovrime.bin,
// pci.dbn found and read through the same int 13h reader (BiosDisk, BootMediumDatabase, with
// the program's own bounce buffer and sector buffer, from biosboot/program_main.inc, which is
// src/biosboot/main.cc) in blocks of the scan's size, every byte added in (four a step), and
// nothing else. The
// byte count and sum go to the debug console with the stamps.
#include "biosboot/bench_stamps.h"

// start.S's call; the program's own biosMain, renamed, is left unused.
extern "C" [[noreturn]] void biosMain(std::uint32_t drive);

#define biosMain programBiosMain
#include "biosboot/program_main.inc"
#undef biosMain

namespace {

// The scan's block (pcbios/far_text_store.h), 4-byte aligned for the adding up.
alignas(4) std::array<char, tovrime::pcbios::FarScanMemory::kBlockSize> block;
// The build has no memcpy builtin: the words are read through a type that may alias the bytes.
using Word [[gnu::may_alias]] = std::uint32_t;

}  // namespace

void biosMain(std::uint32_t drive) {
  tovrime::bench::startRun();
  const auto paragraphs =
      static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(programParagraphs));
  const ConventionalLayout memory = layOutConventional(
      static_cast<std::uint16_t>(dataSegment() + paragraphs), conventionalTop(), kStoreParagraphs);
  BiosDisk disk(static_cast<std::uint8_t>(drive), memory.bounce);
  std::array<char, kSectorBufferSize> sectorBuffer{};
  BootMediumDatabase database(disk, sectorBuffer);
  std::uint32_t bytes = 0;
  std::uint32_t sum = 0;
  std::uint64_t touching = 0;  // the counter's ticks in the adding up, apart from the reads
  // The open's ticks: the volume found, the path looked up, the file's chain checked.
  const std::uint64_t opening = tovrime::bench::timeStamp();
  bool failed = database.open().failed;
  const std::uint64_t opened = tovrime::bench::timeStamp() - opening;
  while (!failed) {
    const DatabaseResult r = database.read(block);
    failed = r.failed;
    if (failed || r.size == 0) {
      break;
    }
    const std::uint64_t before = tovrime::bench::timeStamp();
    // Four bytes an add, little-endian, the block's last few padded with zeros.
    const std::uint32_t whole = r.size / 4;
    const auto* words = reinterpret_cast<const Word*>(block.data());
    for (std::uint32_t i = 0; i < whole; ++i) {
      sum += words[i];
    }
    for (std::uint32_t i = 4 * whole; i < r.size; ++i) {
      sum += static_cast<std::uint32_t>(static_cast<unsigned char>(block[i])) << (8 * (i % 4));
    }
    touching += tovrime::bench::timeStamp() - before;
    bytes += r.size;
  }
  database.close();
  tovrime::bench::debugText(failed ? "bench reader failed read=" : "bench reader read=");
  tovrime::bench::debugHex(bytes, 8);
  tovrime::bench::debugText(" sum=");
  tovrime::bench::debugHex(sum, 8);
  tovrime::bench::debugText(" open=");
  tovrime::bench::debugHex(opened, 16);
  tovrime::bench::debugText(" touch=");
  tovrime::bench::debugHex(touching, 16);
  tovrime::bench::endRun();
  waitForKeyAndBoot();
}
