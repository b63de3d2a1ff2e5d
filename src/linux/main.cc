// tovrime: which network adapter is in this machine?
#include <fcntl.h>
#include <sysexits.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "core/console.h"
#include "core/main_sequence.h"
#include "core/pci_bios_service.h"
#include "core/probe.h"
#include "linux/database_file.h"
#include "linux/diagnostics.h"
#include "linux/fd_sink.h"
#include "linux/host_bus.h"
#include "linux/scan_memory.h"
#include "linux/signal_break.h"
#include "linux/simd_filter.h"
#include "linux/start_headroom.h"
#include "linux/utf8_screen.h"

namespace {

using namespace tovrime;

ExitStatus report(Console& console, BreakFlag& breakFlag, Diagnostics& log) {
  // Without a readable PCI bus, vector 1Ah stays empty, as on a machine without PCI BIOS.
  InterruptVectorTable vectors;
  HostBus host = openHostBus(log);
  std::optional<PciBiosService> bios;
  if (PciBus* bus = host.bus()) {
    vectors.install(kPciBiosInterrupt, bios.emplace(*bus));
  }
  Probe probe(vectors);
  DatabaseFile database(AT_FDCWD, TOVRIME_INSTALLED_DATABASE, log);
  HeapScanMemory scanMemory;
  return runReport(RunSeams{.probe = probe,
                            .console = console,
                            .database = database,
                            .scanMemory = scanMemory,
                            .breakFlag = breakFlag,
                            .findCandidate = fastestCandidateFinder()});
}

constexpr std::string_view kUsage =
    "Usage: tovrime [--help | --version]\n"
    "Reports which network adapter is in this machine: the first PCI function of class 020000h\n"
    "(Ethernet), where it sits on the bus, its vendor and device IDs and their names.\n"
    "\n"
    "The names come from pci.dbn in the current directory (any letter case), else "
    "from\n" TOVRIME_INSTALLED_DATABASE
    ".\n"
    "\n"
    "Exit status: 0 the report was printed; 1 no Ethernet adapter, or the PCI search or a read\n"
    "failed; 2 the database could not be read; 3 standard output could not be written; 4 out of\n"
    "memory; 130 Ctrl+C; 64 a wrong argument.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "See tovrime(1).\n";

// What the arguments ask for instead of the report: the usage, the version, or a refusal that
// names the first argument the program does not know. Nothing when there are none.
std::optional<int> answerArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage.data(), stdout);
      return EX_OK;
    }
    if (arg == "--version") {
      std::printf("tovrime %s\n", TOVRIME_VERSION);
      return EX_OK;
    }
    std::fprintf(stderr, "tovrime: unknown argument '%s'; try 'tovrime --help'\n", argv[i]);
    return EX_USAGE;
  }
  return std::nullopt;
}

// Written without taking memory: there is none to be had.
void reportOutOfMemory() {
  constexpr std::string_view kLine = "tovrime: out of memory\n";
  if (::write(STDERR_FILENO, kLine.data(), kLine.size()) < 0) {
    return;  // nowhere left to say it
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> answered = answerArguments(argc, argv)) {
    return *answered;
  }
  // A run with too little memory to throw bad_alloc ends here, before the report begins.
  if (!haveStartHeadroom()) {
    reportOutOfMemory();
    return static_cast<int>(ExitStatus::kOutOfMemory);
  }
  // A closed pipe must show up as a write error, not end the run unseen.
  std::signal(SIGPIPE, SIG_IGN);
  SignalBreakFlag breakFlag;
  FdSink out(STDOUT_FILENO);
  StderrDiagnostics log("tovrime");
  ExitStatus status = ExitStatus::kSuccess;
  {
    Utf8Screen screen(out);
    Console console(screen, breakFlag, terminalWidth(STDOUT_FILENO));
    try {
      status = report(console, breakFlag, log);
      // The shell prompt gets a row of its own when the run leaves the cursor inside a row.
      console.closeRow();
    } catch (const std::bad_alloc&) {
      // The rows printed so far stay; the report stops where memory ran out. The row begun goes
      // out first, so that ending it fits the room its buffer has.
      screen.flush();
      console.closeRow();
      screen.flush();
      reportOutOfMemory();
      status = ExitStatus::kOutOfMemory;
    }
  }

  if (out.error() != 0) {
    std::fprintf(stderr, "tovrime: cannot write the report to standard output: %s\n",
                 std::strerror(out.error()));
    return static_cast<int>(ExitStatus::kOutputFailed);
  }
  if (status == ExitStatus::kInterrupted) {
    endAsInterrupted();
  }
  return static_cast<int>(status);
}
