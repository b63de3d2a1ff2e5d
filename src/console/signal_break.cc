#include "console/signal_break.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace tovrime {
namespace {

volatile std::sig_atomic_t breakRequested = 0;

extern "C" void onInterrupt(int /*signal*/) {
  breakRequested = 1;
}

}  // namespace

SignalBreakFlag::SignalBreakFlag() {
  // A program started with SIGINT ignored (in the background of a script) keeps it so.
  struct sigaction old {};
  if (::sigaction(SIGINT, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
}

bool SignalBreakFlag::pending() const {
  return breakRequested != 0;
}

void SignalBreakFlag::acknowledge() {
  breakRequested = 0;
  if (::isatty(STDIN_FILENO) == 1) {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
  }
}

void endAsInterrupted() {
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  std::_Exit(128 + SIGINT);  // only if SIGINT is blocked
}

}  // namespace tovrime
