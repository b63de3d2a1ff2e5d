// reader.efi, the floor of the UEFI benchmark: pci.dbn found as tovrime.efi finds it (the shell's
// current directory, else beside the image) and read to its end in tovrime's blocks of 128 KiB,
// nothing else; then " read HHHHHHHH", the byte count, on the console, so that the benchmark can
// tell the whole file was read. scripts/ci/bench builds it with scripts/efi-build, in the place of
// src/uefi/main.cc.
#include <cstdint>
#include <span>

#include "uefi/efi.h"
#include "uefi/firmware_database.h"
#include "uefi/pool.h"

namespace {

using namespace tovrime;
using namespace tovrime::uefi;

constexpr std::size_t kBlock = std::size_t{128} * 1024;

void write(const Firmware& fw, const char16_t* text) {
  fw.system->ConOut->OutputString(fw.system->ConOut, const_cast<CHAR16*>(text));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI efi_main(EFI_HANDLE image, EFI_SYSTEM_TABLE* system) {
  const Firmware fw{.image = image, .system = system};
  auto* shell = locateProtocol<EFI_SHELL_PROTOCOL>(fw, EFI_SHELL_PROTOCOL_GUID);
  FirmwareDatabase database(fw, shell, {});
  const PoolBuffer block(fw, kBlock);
  if (block.empty() || database.open().failed) {
    write(fw, u"read failed\r\n");
    return EFI_LOAD_ERROR;
  }
  std::uint32_t total = 0;
  for (;;) {
    const DatabaseResult got =
        database.read(std::span<char>(static_cast<char*>(block.data()), kBlock));
    if (got.failed) {
      write(fw, u"read failed\r\n");
      return EFI_LOAD_ERROR;
    }
    if (got.size == 0) {
      break;
    }
    total += static_cast<std::uint32_t>(got.size);
  }
  database.close();
  char16_t text[] = u"read 00000000\r\n";
  for (int i = 0; i < 8; ++i) {
    text[5 + i] = u"0123456789ABCDEF"[(total >> (28 - 4 * i)) & 0xF];
  }
  write(fw, text);
  return EFI_SUCCESS;
}
