// The PCI functions as the firmware's PCI bus driver shows them: one EFI_PCI_IO_PROTOCOL per
// function, under the same PCI BIOS service the Linux build answers INT 1Ah with.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/pci_bus.h"
#include "uefi/efi.h"
#include "uefi/pool.h"

namespace tovrime::uefi {

// The handles of every instance of a protocol; the buffer is the firmware's, from its pool.
struct HandleList {
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
};
HandleList handlesWith(const Firmware& fw, EFI_GUID guid);

// Firmware that boots fast may not have connected every PCI root bridge's controllers, so that
// no PCI I/O handle exists yet; this connects them, recursively.
void connectPciRootBridges(const Firmware& fw);

class FirmwareBus final : public PciBus {
 public:
  // Every PCI I/O handle, by GetLocation, sorted by (segment, bus, device, function): the
  // firmware hands them out depth-first. ok() is false when the pool had no room for the list.
  explicit FirmwareBus(const Firmware& fw);

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] std::span<const PciAddress> addresses() const override;
  ClassCodeRead classCode(std::size_t index) override;
  std::optional<std::uint16_t> readConfigWord(const PciAddress& address,
                                              std::uint16_t offset) override;

 private:
  PoolBuffer addressRoom_;
  PoolBuffer ioRoom_;
  std::size_t count_ = 0;
  bool ok_ = true;
};

}  // namespace tovrime::uefi
