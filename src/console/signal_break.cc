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
  // No SA_RESTART: an open or read that waits (a FIFO whose writer is slow or never comes)
  // returns EINTR, so the break can be acted on at once.
  action.sa_flags = 0;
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
