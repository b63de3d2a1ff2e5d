// Ctrl+C in the UEFI Shell: the shell signals its ExecutionBreak event.
#pragma once

#include "core/break_flag.h"
#include "uefi/efi.h"

namespace tovrime::uefi {

class ShellBreak final : public BreakFlag {
 public:
  // Without a shell (a boot application) there is nothing to watch.
  ShellBreak(const Firmware& fw, EFI_SHELL_PROTOCOL* shell) : fw_(fw), shell_(shell) {}

  // CheckEvent clears a signalled event, so what it saw is kept until acknowledged.
  [[nodiscard]] bool pending() const override;
  // Clears the request and reads away the keystrokes waiting on ConIn.
  void acknowledge() override;

 private:
  Firmware fw_;
  EFI_SHELL_PROTOCOL* shell_;
  mutable bool seen_ = false;
};

}  // namespace tovrime::uefi
