/*
 * Answers PCI BIOS calls in the caller's registers: AX selects the function, and the result comes
 * back with a status in AH and the carry set on failure. A find walks the bus listing and leaves
 * the hit's location in BX. It also remembers the hit's domain, which later reads use, so a find
 * must precede reads outside domain 0.
 */
#include "core/pci_bios_service.h"

#include "core/probe.h"

namespace tovrime {
namespace {

void succeed(Processor& cpu) {
  cpu.setAh(kSuccessful);
  cpu.setCarry(false);
}

void fail(Processor& cpu, std::uint8_t status) {
  cpu.setAh(status);
  cpu.setCarry(true);
}

}  // namespace

void PciBiosService::service(Processor& cpu) {
  switch (cpu.ax) {
    case kFindPciClassCode:
      findClassCode(cpu);
      break;
    case kReadConfigWord:
      readConfigWord(cpu);
      break;
    default:
      fail(cpu, kFuncNotSupported);
      break;
  }
}

void PciBiosService::findClassCode(Processor& cpu) {
  const std::uint32_t classCode = cpu.ecx & 0xFFFFFFU;
  // SI counts matches from zero: with SI = 1 the first match is passed over and the second
  // returned.
  std::uint16_t index = cpu.si;
  const std::span<const PciAddress> addresses = bus_.addresses();
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const ClassCodeRead read = bus_.classCode(i);
    if (read.outcome == ClassCodeRead::Outcome::kUnknown) {
      // Passing over it could name a later function as the first of the class.
      fail(cpu, kClassCodeUnreadable);
      return;
    }
    if (read.outcome != ClassCodeRead::Outcome::kKnown || read.code != classCode) {
      continue;
    }
    if (index-- == 0) {
      const PciAddress& a = addresses[i];
      // Bus 2, device 3, function 1 gives 0219h.
      cpu.bx = static_cast<std::uint16_t>((a.bus << 8) | (a.device << 3) | a.function);
      domain_ = a.domain;
      succeed(cpu);
      return;
    }
  }
  fail(cpu, kDeviceNotFound);
}

void PciBiosService::readConfigWord(Processor& cpu) {
  // Words lie at even offsets, the last at 254.
  if ((cpu.di & 1) != 0 || cpu.di > 254) {
    fail(cpu, kBadRegisterNumber);
    return;
  }
  const PciLocation where = decodeLocation(cpu.bx);
  const PciAddress address{.domain = domain_,
                           .bus = static_cast<std::uint8_t>(where.bus),
                           .device = static_cast<std::uint8_t>(where.device),
                           .function = static_cast<std::uint8_t>(where.function)};
  const std::optional<std::uint16_t> word = bus_.readConfigWord(address, cpu.di);
  if (!word) {
    fail(cpu, kDeviceNotFound);
    return;
  }
  // Only CX changes; the upper half of ECX stays the caller's.
  cpu.ecx = (cpu.ecx & 0xFFFF0000U) | *word;
  succeed(cpu);
}

}  // namespace tovrime
