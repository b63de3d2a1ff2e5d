// tovrime: which network adapter is in this machine?
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/main_sequence.h"
#include "console/fd_sink.h"
#include "console/signal_break.h"
#include "namedb/database_file.h"
#include "platform/diagnostics.h"
#include "probe/host_bus.h"
#include "probe/pci_bios_service.h"

int main() {
  using namespace tovrime;
  // A closed pipe must show up as a write error, not end the run unseen.
  std::signal(SIGPIPE, SIG_IGN);
  SignalBreakFlag breakFlag;
  FdSink out(STDOUT_FILENO);
  Console console(out, breakFlag, terminalWidth(STDOUT_FILENO));

  // Without a readable PCI bus, vector 1Ah stays empty, as on a machine without PCI BIOS.
  InterruptVectorTable vectors;
  StderrDiagnostics log("tovrime");
  const std::unique_ptr<PciBus> bus = openHostBus(log);
  std::optional<PciBiosService> bios;
  if (bus) {
    vectors.install(kPciBiosInterrupt, bios.emplace(*bus));
  }
  Probe probe(vectors);

  const ExitStatus status = runReport(
      probe, console, [] { return openDatabase(AT_FDCWD, TOVRIME_INSTALLED_DATABASE); }, breakFlag,
      log);
  console.finish();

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
