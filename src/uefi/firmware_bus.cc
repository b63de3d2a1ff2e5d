/*
 * Lists the PCI functions for which the firmware offers a PCI I/O protocol and reads their
 * configuration space through it. The constructor gathers the handles, asks each for its location
 * and keeps two parallel pool arrays, addresses and protocol pointers, sorted together; the read
 * methods rely on one index meaning the same function in both. connectPciRootBridges() has to run
 * before construction if the controllers may still be unconnected.
 */
#include "uefi/firmware_bus.h"

namespace tovrime::uefi {
namespace {

using PciIo = EFI_PCI_IO_PROTOCOL;

}  // namespace

// `guid` is taken by value because the firmware wants a non-const pointer. An error, including no
// handle at all, gives an empty list; otherwise the caller frees `handles`.
HandleList handlesWith(const Firmware& fw, EFI_GUID guid) {
  HandleList list;
  if (isError(
          fw.boot()->LocateHandleBuffer(ByProtocol, &guid, nullptr, &list.count, &list.handles))) {
    return HandleList{};
  }
  return list;
}

void connectPciRootBridges(const Firmware& fw) {
  const HandleList bridges = handlesWith(fw, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID);
  for (UINTN i = 0; i < bridges.count; ++i) {
    // The status is ignored: a bridge that fails to connect must not keep the others from being
    // tried.
    fw.boot()->ConnectController(bridges.handles[i], nullptr, nullptr, /*recursive=*/1);
  }
  if (bridges.handles != nullptr) {
    fw.boot()->FreePool(bridges.handles);
  }
}

FirmwareBus::FirmwareBus(const Firmware& fw) {
  const HandleList functions = handlesWith(fw, EFI_PCI_IO_PROTOCOL_GUID);
  if (functions.count == 0) {
    return;  // no PCI at all: a bus without functions
  }
  // Sized for every handle; those skipped below leave unused room at the end, so count_ and not
  // the room's size bounds the lists.
  addressRoom_ = PoolBuffer(fw, functions.count * sizeof(PciAddress));
  ioRoom_ = PoolBuffer(fw, functions.count * sizeof(PciIo*));
  if (addressRoom_.empty() || ioRoom_.empty()) {
    ok_ = false;
    fw.boot()->FreePool(functions.handles);
    return;
  }
  auto* addresses = static_cast<PciAddress*>(addressRoom_.data());
  auto* ios = static_cast<PciIo**>(ioRoom_.data());
  for (UINTN i = 0; i < functions.count; ++i) {
    auto* io = protocolOn<PciIo>(fw, functions.handles[i], EFI_PCI_IO_PROTOCOL_GUID);
    UINTN segment = 0;
    UINTN bus = 0;
    UINTN device = 0;
    UINTN function = 0;
    if (io == nullptr || isError(io->GetLocation(io, &segment, &bus, &device, &function))) {
      continue;
    }
    const PciAddress address{.domain = static_cast<std::uint32_t>(segment),
                             .bus = static_cast<std::uint8_t>(bus),
                             .device = static_cast<std::uint8_t>(device),
                             .function = static_cast<std::uint8_t>(function)};
    // Insertion into the sorted part: the lists are short, and most arrive nearly in order.
    std::size_t at = count_;
    // With 00:00.0 and 00:02.0 stored, 00:01.0 moves the latter up one place and lands at index 1.
    // Both arrays shift in step.
    while (at > 0 && address < addresses[at - 1]) {
      addresses[at] = addresses[at - 1];
      ios[at] = ios[at - 1];
      --at;
    }
    addresses[at] = address;
    ios[at] = io;
    ++count_;
  }
  fw.boot()->FreePool(functions.handles);
}

std::span<const PciAddress> FirmwareBus::addresses() const {
  if (count_ == 0) {
    return {};
  }
  return {static_cast<const PciAddress*>(addressRoom_.data()), count_};
}

ClassCodeRead FirmwareBus::classCode(std::size_t index) {
  if (index >= count_) {
    return ClassCodeRead::gone();
  }
  PciIo* io = static_cast<PciIo**>(ioRoom_.data())[index];
  UINT32 value = 0;
  if (isError(io->Pci.Read(io, EfiPciIoWidthUint32, 0x08, 1, &value))) {
    return ClassCodeRead::unknown();
  }
  // The dword at 0x08 holds the class code in its upper 24 bits: 0x01060112 gives 0x010601.
  return ClassCodeRead::known(value >> 8);  // above the revision ID
}

// An address not in the list and a failed read both give nullopt; callers cannot tell them apart.
std::optional<std::uint16_t> FirmwareBus::readConfigWord(const PciAddress& address,
                                                         std::uint16_t offset) {
  const std::span<const PciAddress> listed = addresses();
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (listed[i] == address) {
      PciIo* io = static_cast<PciIo**>(ioRoom_.data())[i];
      UINT16 value = 0;
      if (isError(io->Pci.Read(io, EfiPciIoWidthUint16, offset, 1, &value))) {
        return std::nullopt;
      }
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace tovrime::uefi
