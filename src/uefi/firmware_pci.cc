/*
 * Picks one way to the PCI bus and holds it for the life of the object. The constructor tries the
 * sources in a fixed order and stops at the first that yields something: PCI I/O handles become a
 * FirmwareBus, whereas root bridges, ECAM windows or the I/O ports fill roots_, which scan() turns
 * into a ScannedBus. A caller checks ok() before bus(), since a pool failure and a machine without
 * PCI would otherwise look alike.
 */
#include "uefi/firmware_pci.h"

#include "uefi/acpi_mcfg.h"
#include "uefi/device_tree_ecam.h"

namespace tovrime::uefi {
namespace {

// Comparing raw bytes is valid because EFI_GUID is asserted to have no padding.
bool sameGuid(const EFI_GUID& a, const EFI_GUID& b) {
  const auto* x = reinterpret_cast<const std::uint8_t*>(&a);
  const auto* y = reinterpret_cast<const std::uint8_t*>(&b);
  for (std::size_t i = 0; i < sizeof(EFI_GUID); ++i) {
    if (x[i] != y[i]) {
      return false;
    }
  }
  return true;
}

// The table the firmware published under `guid` in its configuration table, or null.
const std::uint8_t* configurationTable(const Firmware& fw, EFI_GUID guid) {
  // The first match wins; with no entries the loop does not run and the result is null.
  for (UINTN i = 0; i < fw.system->NumberOfTableEntries; ++i) {
    const EFI_CONFIGURATION_TABLE& entry = fw.system->ConfigurationTable[i];
    if (sameGuid(entry.VendorGuid, guid)) {
      return static_cast<const std::uint8_t*>(entry.VendorTable);
    }
  }
  return nullptr;
}

}  // namespace

std::optional<std::uint32_t> EfiRootBridgeReader::readDword(std::uint64_t address) {
  UINT32 value = 0;
  if (isError(io_->Pci.Read(io_, EfiPciWidthUint32, address, 1, &value))) {
    return std::nullopt;
  }
  return value;
}

FirmwarePci::FirmwarePci(const Firmware& fw) {
  connectPciRootBridges(fw);
  FirmwareBus& pciIo = pciIo_.emplace(fw);
  // A FirmwareBus that ran out of pool is also empty, so ok() is tested first: the failure is
  // reported and does not start a scan.
  if (!pciIo.ok() || !pciIo.addresses().empty()) {
    ok_ = pciIo.ok();
    return;
  }
  // Dropped so that bus() does not return this empty bus ahead of the scanned one.
  pciIo_.reset();
  std::size_t roots = takeRootBridges(fw);
  if (roots == 0) {
    roots = takeEcam(fw);
  }
  if (roots == 0 && IoPortConfigSpace::present()) {
    // Mechanism #1 has an 8-bit bus number and no segment, hence one root covering segment 0,
    // buses 0 to 0xff.
    roots_[0] = PciRoot{.space = &ports_, .segment = 0, .firstBus = 0, .lastBus = 0xff};
    roots = 1;
  }
  if (roots > 0) {
    scan(fw, roots);
  }
}

PciBus* FirmwarePci::bus() {
  if (pciIo_) {
    return &*pciIo_;
  }
  if (scanned_) {
    return &*scanned_;
  }
  return nullptr;
}

std::size_t FirmwarePci::takeRootBridges(const Firmware& fw) {
  const HandleList bridges = handlesWith(fw, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID);
  std::size_t roots = 0;
  // `roots` advances only for bridges that give their protocol, so the arrays have no gaps;
  // bridges beyond kMaxRootBridges are left out.
  for (UINTN i = 0; i < bridges.count && roots < kMaxRootBridges; ++i) {
    auto* io = protocolOn<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>(fw, bridges.handles[i],
                                                           EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID);
    if (io == nullptr) {
      continue;
    }
    // A root bridge that does not say which buses it decodes is taken to decode all of them.
    void* resources = nullptr;
    std::optional<BusRange> range;
    if (!isError(io->Configuration(io, &resources))) {
      range = busRangeInResources(static_cast<const std::uint8_t*>(resources));
    }
    const BusRange buses = range.value_or(BusRange{});
    readers_[roots] = EfiRootBridgeReader(io);
    bridges_[roots] = RootBridgeConfigSpace(readers_[roots]);
    // The root points into bridges_, so these entries must not move while a scan or the scanned
    // bus uses them.
    roots_[roots] = PciRoot{.space = &bridges_[roots],
                            .segment = io->SegmentNumber,
                            .firstBus = buses.first,
                            .lastBus = buses.last};
    ++roots;
  }
  if (bridges.handles != nullptr) {
    fw.boot()->FreePool(bridges.handles);
  }
  return roots;
}

std::size_t FirmwarePci::takeEcam(const Firmware& fw) {
  std::array<EcamWindow, kMaxEcamWindows> windows{};
  std::size_t found = 0;
  if (const std::uint8_t* tree = configurationTable(fw, EFI_DTB_TABLE_GUID)) {
    found = ecamWindowsInDeviceTree(tree, windows);
  }
  // ACPI is asked only if the device tree gave no window; the two are never merged, which avoids
  // listing the same window twice.
  if (found == 0) {
    found = ecamWindowsInAcpi(configurationTable(fw, EFI_ACPI_20_TABLE_GUID), windows);
  }
  for (std::size_t i = 0; i < found; ++i) {
    ecam_[i] = EcamConfigSpace(windows[i]);
    roots_[i] = PciRoot{.space = &ecam_[i],
                        .segment = windows[i].segment,
                        .firstBus = windows[i].firstBus,
                        .lastBus = windows[i].lastBus};
  }
  return found;
}

void FirmwarePci::scan(const Firmware& fw, std::size_t roots) {
  const std::span<PciRoot> taken(roots_.data(), roots);
  // Sorting comes before counting and before ScannedBus is built, so both see the roots in the
  // same order.
  sortRoots(taken);
  const std::size_t count = countFunctions(taken);
  // With no functions nothing is allocated, yet scanned_ is still set below: bus() then returns an
  // empty bus, not null.
  if (count > 0) {
    addressRoom_ = PoolBuffer(fw, count * sizeof(PciAddress));
    rootRoom_ = PoolBuffer(fw, count * sizeof(std::uint16_t));
    if (addressRoom_.empty() || rootRoom_.empty()) {
      // scanned_ stays empty here, so bus() returns null and ok() alone tells why.
      ok_ = false;
      return;
    }
  }
  scanned_.emplace(taken, std::span(static_cast<PciAddress*>(addressRoom_.data()), count),
                   std::span(static_cast<std::uint16_t*>(rootRoom_.data()), count));
}

}  // namespace tovrime::uefi
