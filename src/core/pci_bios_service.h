// A PCI BIOS (INT 1Ah, function group B1h) of the program's own, answering from a PciBus.
#pragma once

#include <cstdint>

#include "core/interrupt.h"
#include "core/pci_bus.h"

namespace tovrime {

inline constexpr std::uint8_t kSuccessful = 0x00;
inline constexpr std::uint8_t kFuncNotSupported = 0x81;
inline constexpr std::uint8_t kBadRegisterNumber = 0x87;
// A status no find function of the PCI BIOS returns (88h is SET_FAILED of the write
// functions): the host could not show the class code of a function the search came to, so
// whether it is the one asked for cannot be known.
inline constexpr std::uint8_t kClassCodeUnreadable = 0x88;

class PciBiosService final : public InterruptHandler {
 public:
  explicit PciBiosService(PciBus& bus) : bus_(bus) {}
  void service(Processor& cpu) override;

 private:
  void findClassCode(Processor& cpu);
  void readConfigWord(Processor& cpu);

  PciBus& bus_;
  // The location word has no room for a domain: reads go to the domain of the last find.
  std::uint32_t domain_ = 0;
};

}  // namespace tovrime
