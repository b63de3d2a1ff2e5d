// Configuration mechanism #1: the address at I/O port 0CF8h, the dword at 0CFCh. It reaches
// segment 0 only, and only a PC's processor has the ports; elsewhere it is never present.
#pragma once

#include <cstdint>
#include <optional>

#include "uefi/config_space.h"

namespace tovrime::uefi {

class IoPortConfigSpace final : public ConfigSpace {
 public:
  // Whether a host bridge answers at 0CF8h.
  [[nodiscard]] static bool present();

  std::optional<std::uint32_t> readDword(const PciAddress& address, std::uint16_t offset) override;
};

}  // namespace tovrime::uefi
