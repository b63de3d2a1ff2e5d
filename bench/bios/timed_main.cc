// The BIOS program as the benchmark runs it: src/biosboot/main.cc itself (here
// biosboot/program_main.inc), its entry and its wait for the prompt's key renamed so that the
// run is stamped on the debug console between the two.
#include "biosboot/bench_stamps.h"

extern "C" {
[[noreturn]] void timedBiosMain(std::uint32_t drive);
[[noreturn]] void timedPromptWait();
// start.S
[[noreturn]] void waitForKeyAndBoot();
[[noreturn]] void biosMain(std::uint32_t drive);
}

#define biosMain timedBiosMain
#define waitForKeyAndBoot timedPromptWait
#include "biosboot/program_main.inc"
#undef waitForKeyAndBoot
#undef biosMain

void timedPromptWait() {
  tovrime::bench::debugText("bench program");
  tovrime::bench::endRun();
  waitForKeyAndBoot();
}

void biosMain(std::uint32_t drive) {
  tovrime::bench::startRun();
  timedBiosMain(drive);
}
