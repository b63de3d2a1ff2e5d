#include "mkdb/stop_signals.h"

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
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a read waiting on a slow input returns
    ::sigaction(signal, &action, nullptr);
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
