#include "linux/signal_break.h"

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

void catchSignal(int signal, SignalHandler handler) {
  struct sigaction old {};
  if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(signal, &action, nullptr);
}

SignalBreakFlag::SignalBreakFlag() {
  // An open or read that waits (a FIFO whose writer is slow or never comes) returns EINTR, so
  // the break can be acted on at once.
  catchSignal(SIGINT, onInterrupt);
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
