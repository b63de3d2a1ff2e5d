// The console's screen on the firmware's ConOut: each code page 437 byte as the Unicode
// character of its glyph (UCS-2 holds them all), rows ended by CR LF.
#pragma once

#include <string_view>

#include "core/screen.h"
#include "uefi/efi.h"

namespace tovrime::uefi {

// The columns of ConOut's current mode; 80 when the firmware does not say.
[[nodiscard]] int conOutWidth(const Firmware& fw);

class ConOutScreen final : public Screen {
 public:
  explicit ConOutScreen(const Firmware& fw) : out_(fw.system->ConOut) {}

  void put(std::string_view cells) override;
  void nextRow() override;
  // The firmware moves its cursor with every character.
  void showCursor() override {}

 private:
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out_;
};

}  // namespace tovrime::uefi
