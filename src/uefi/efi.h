// The firmware as the program holds it: the image handle and system table it starts with, and
// protocol lookups through the boot services.
#pragma once

#include "uefi/efi_protocols.h"
#include "uefi/efi_types.h"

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
  if (isError(fw.boot()->HandleProtocol(handle, &guid, &interface))) {
    return nullptr;
  }
  return static_cast<Protocol*>(interface);
}

// The first instance of a protocol in the system, or null.
template <typename Protocol>
Protocol* locateProtocol(const Firmware& fw, EFI_GUID guid) {
  void* interface = nullptr;
  if (isError(fw.boot()->LocateProtocol(&guid, nullptr, &interface))) {
    return nullptr;
  }
  return static_cast<Protocol*>(interface);
}

}  // namespace tovrime::uefi
