// SIGINT, SIGTERM and SIGHUP as a request to stop, so an interrupted run can remove its
// temporary file before it ends by the signal as usual.
#pragma once

#include "core/break_flag.h"

namespace tovrime::mkdb {

class StopSignals final : public BreakFlag {
 public:
  // Installs the handlers, leaving alone a signal the program was started with ignored. Waiting
  // reads end with EINTR when a signal comes.
  StopSignals();
  [[nodiscard]] bool pending() const override;
  void acknowledge() override {}
  // The signal that came first.
  [[nodiscard]] static int signal();
};

// Ends the process by `signal`, with its default action, as if no handler had been installed.
[[noreturn]] void endBySignal(int signal);

}  // namespace tovrime::mkdb
