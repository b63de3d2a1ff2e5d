// tovrime: which network adapter is in this machine?
#include <fcntl.h>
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

// Written without taking memory: there is none to be had.
void reportOutOfMemory() {
  constexpr std::string_view kLine = "tovrime: out of memory\n";
  if (::write(STDERR_FILENO, kLine.data(), kLine.size()) < 0) {
    return;  // nowhere left to say it
  }
}

}  // namespace

int main() {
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
