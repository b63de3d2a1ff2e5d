#include "uefi/conout_screen.h"

#include <array>

#include "core/cp437.h"

namespace tovrime::uefi {

int conOutWidth(const Firmware& fw) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = fw.system->ConOut;
  UINTN columns = 0;
  UINTN rows = 0;
  if (out == nullptr || out->Mode == nullptr ||
      isError(out->QueryMode(out, static_cast<UINTN>(out->Mode->Mode), &columns, &rows)) ||
      columns == 0) {
    return 80;
  }
  return static_cast<int>(columns);
}

void ConOutScreen::put(std::string_view cells) {
  std::array<CHAR16, 129> text{};
  while (!cells.empty()) {
    // One slot stays free for the terminating zero, so 300 cells go out as 128, 128 and 44.
    const std::size_t n = cells.size() < text.size() - 1 ? cells.size() : text.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      text[i] = static_cast<CHAR16>(cp437CodePoint(static_cast<std::uint8_t>(cells[i])));
    }
    text[n] = 0;
    // A glyph the firmware's font lacks is a warning, not a failure: the row goes on.
    out_->OutputString(out_, text.data());
    cells.remove_prefix(n);
  }
}

void ConOutScreen::nextRow() {
  std::array<CHAR16, 3> lineEnd = {u'\r', u'\n', 0};
  out_->OutputString(out_, lineEnd.data());
}

}  // namespace tovrime::uefi
