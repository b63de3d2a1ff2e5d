#include "uefi/reader_wait.h"

#include "uefi/conout_screen.h"

namespace tovrime::uefi {

void stopWatchdog(const Firmware& fw) {
  fw.boot()->SetWatchdogTimer(0, 0, 0, nullptr);
}

void waitForReader(const Firmware& fw) {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* in = fw.system->ConIn;
  if (in == nullptr || in->WaitForKey == nullptr) {
    return;
  }
  // Keys typed before the prompt are read away first, so that none typed once it shows is lost.
  EFI_INPUT_KEY key{};
  while (in->ReadKeyStroke(in, &key) == EFI_SUCCESS) {
  }
  ConOutScreen screen(fw);
  screen.put("Press any key to continue.");
  EFI_EVENT event = in->WaitForKey;
  UINTN index = 0;
  if (fw.boot()->WaitForEvent(1, &event, &index) == EFI_SUCCESS) {
    in->ReadKeyStroke(in, &key);
  }
  // The firmware's next message, or the loader's, on a row of its own.
  screen.nextRow();
}

}  // namespace tovrime::uefi
