/*
 * Latches the shell's break event in seen_ until it is acknowledged, which also empties the key
 * queue.
 */
#include "uefi/shell_break.h"

namespace tovrime::uefi {

bool ShellBreak::pending() const {
  // Once seen_ is set, the event is not polled again.
  if (!seen_ && shell_ != nullptr && shell_->ExecutionBreak != nullptr &&
      fw_.boot()->CheckEvent(shell_->ExecutionBreak) == EFI_SUCCESS) {
    seen_ = true;
  }
  return seen_;
}

void ShellBreak::acknowledge() {
  seen_ = false;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* in = fw_.system->ConIn;
  if (in == nullptr) {
    return;
  }
  EFI_INPUT_KEY key{};
  while (in->ReadKeyStroke(in, &key) == EFI_SUCCESS) {
  }
}

}  // namespace tovrime::uefi
