// Ctrl+C as the keyboard break: SIGINT sets the one flag a signal handler may set.
#pragma once

#include "core/break_flag.h"

namespace tovrime {

class SignalBreakFlag final : public BreakFlag {
 public:
  // Installs the SIGINT handler, unless SIGINT is ignored already. Waiting system calls
  // then end with EINTR on Ctrl+C; callers that are not ready to stop simply repeat them.
  SignalBreakFlag();
  [[nodiscard]] bool pending() const override;
  void acknowledge() override;
};

extern "C" {
using SignalHandler = void (*)(int);
}

// Installs `handler` for `signal` without SA_RESTART, so that a system call waiting when the
// signal comes returns EINTR. A signal the program was started with ignored (in the background
// of a script) stays ignored.
void catchSignal(int signal, SignalHandler handler);

// Ends the process the way a Unix program ends on Ctrl+C, so that the calling shell and any
// loop around it see an interrupted program.
[[noreturn]] void endAsInterrupted();

}  // namespace tovrime
