// Where the program reads the PCI bus: the firmware's PCI I/O protocols; without any, every PCI
// root bridge I/O protocol; without those, ECAM from the device tree or from ACPI's MCFG table;
// on a PC without either, configuration mechanism #1.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "core/pci_bus.h"
#include "uefi/config_space.h"
#include "uefi/ecam.h"
#include "uefi/efi.h"
#include "uefi/firmware_bus.h"
#include "uefi/io_port_config_space.h"
#include "uefi/pool.h"
#include "uefi/root_bridge_config_space.h"
#include "uefi/scanned_bus.h"

namespace tovrime::uefi {

// Pci.Read of one root bridge.
class EfiRootBridgeReader final : public RootBridgeReader {
 public:
  EfiRootBridgeReader() = default;
  explicit EfiRootBridgeReader(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* io) : io_(io) {}
  std::optional<std::uint32_t> readDword(std::uint64_t address) override;

 private:
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* io_ = nullptr;
};

class FirmwarePci {
 public:
  explicit FirmwarePci(const Firmware& fw);
  // The roots point into the object's own members.
  FirmwarePci(const FirmwarePci&) = delete;
  FirmwarePci& operator=(const FirmwarePci&) = delete;
  ~FirmwarePci() = default;

  // False when the pool had no room for the list of functions.
  [[nodiscard]] bool ok() const { return ok_; }
  // Null when the firmware offers no way to configuration space: a machine without PCI BIOS.
  [[nodiscard]] PciBus* bus();

 private:
  static constexpr std::size_t kMaxRootBridges = 64;

  std::size_t takeRootBridges(const Firmware& fw);
  std::size_t takeEcam(const Firmware& fw);
  void scan(const Firmware& fw, std::size_t roots);

  std::optional<FirmwareBus> pciIo_;
  std::array<EfiRootBridgeReader, kMaxRootBridges> readers_;
  std::array<RootBridgeConfigSpace, kMaxRootBridges> bridges_;
  std::array<EcamConfigSpace, kMaxEcamWindows> ecam_;
  IoPortConfigSpace ports_;
  std::array<PciRoot, kMaxRootBridges> roots_{};
  PoolBuffer addressRoom_;
  PoolBuffer rootRoom_;
  std::optional<ScannedBus> scanned_;
  bool ok_ = true;
};

}  // namespace tovrime::uefi
