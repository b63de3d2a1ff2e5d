#include "mkdb/stop_signals.h"

#include "linux/signal_break.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace tovrime::mkdb {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal) {
  if (stopSignal == 0) {
    stopSignal = signal;
  }
}

}  // namespace

StopSignals::StopSignals() {
  // A read waiting on a slow input returns EINTR when one comes.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    catchSignal(signal, onStopSignal);
  }
}

bool StopSignals::pending() const {
  return stopSignal != 0;
}

int StopSignals::signal() {
  return stopSignal;
}

void endBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);  // only if the signal is blocked
}

}  // namespace tovrime::mkdb
