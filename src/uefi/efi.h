// The firmware's interfaces, from gnu-efi's headers: the system table, the boot services and the
// protocols the program uses. Calls go straight through the tables (EFIAPI is ms_abi on x86-64).
#pragma once

extern "C" {
#include <efi.h>
#include <efishell.h>
}

namespace tovrime::uefi {

// The firmware's tables, handed to efi_main and passed on to whatever needs them.
struct Firmware {
  EFI_HANDLE image = nullptr;
  EFI_SYSTEM_TABLE* system = nullptr;

  [[nodiscard]] EFI_BOOT_SERVICES* boot() const { return system->BootServices; }
};

// The protocol `guid` on `handle`, or null.
template <typename Protocol>
Protocol* protocolOn(const Firmware& fw, EFI_HANDLE handle, EFI_GUID guid) {
  void* interface = nullptr;
  if (EFI_ERROR(fw.boot()->HandleProtocol(handle, &guid, &interface))) {
    return nullptr;
  }
  return static_cast<Protocol*>(interface);
}

// The first instance of a protocol in the system, or null.
template <typename Protocol>
Protocol* locateProtocol(const Firmware& fw, EFI_GUID guid) {
  void* interface = nullptr;
  if (EFI_ERROR(fw.boot()->LocateProtocol(&guid, nullptr, &interface))) {
    return nullptr;
  }
  return static_cast<Protocol*>(interface);
}

// The UEFI Shell puts its parameters protocol on the image handle of a program it starts.
inline constexpr EFI_GUID kShellParametersGuid = {
    0x752f3136, 0x4e16, 0x4fdc, {0xa2, 0x2a, 0xe5, 0xf4, 0x68, 0x12, 0xf4, 0xca}};

}  // namespace tovrime::uefi
