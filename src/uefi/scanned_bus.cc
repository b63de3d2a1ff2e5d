#include "uefi/scanned_bus.h"

namespace tovrime::uefi {
namespace {

constexpr std::uint16_t kIdOffset = 0x00;
constexpr std::uint16_t kClassOffset = 0x08;
constexpr std::uint16_t kHeaderTypeOffset = 0x0c;  // the header type is the dword's third byte
constexpr std::uint32_t kMultiFunction = 0x80;

// A vendor ID of FFFFh is no function at all; 0000h is what some bridges answer for an empty slot.
bool present(ConfigSpace& space, const PciAddress& address) {
  const std::optional<std::uint32_t> ids = space.readDword(address, kIdOffset);
  if (!ids) {
    return false;
  }
  const std::uint32_t vendor = *ids & 0xffffU;
  return vendor != 0xffffU && vendor != 0;
}

bool multiFunction(ConfigSpace& space, const PciAddress& address) {
  const std::optional<std::uint32_t> dword = space.readDword(address, kHeaderTypeOffset);
  return dword && ((*dword >> 16) & kMultiFunction) != 0;
}

// Calls found(address, root index) for every function, in address order: functions 1 to 7 of a
// device only when function 0 is there and says it has more, as a bus scan must.
template <typename Found>
void forEachFunction(std::span<const PciRoot> roots, Found found) {
  for (std::size_t r = 0; r < roots.size(); ++r) {
    const PciRoot& root = roots[r];
    for (unsigned bus = root.firstBus; bus <= root.lastBus; ++bus) {
      for (std::uint8_t device = 0; device < 32; ++device) {
        PciAddress address{.domain = root.segment,
                           .bus = static_cast<std::uint8_t>(bus),
                           .device = device,
                           .function = 0};
        if (!present(*root.space, address)) {
          continue;
        }
        found(address, r);
        if (!multiFunction(*root.space, address)) {
          continue;
        }
        for (address.function = 1; address.function < 8; ++address.function) {
          if (present(*root.space, address)) {
            found(address, r);
          }
        }
      }
    }
  }
}

}  // namespace

void sortRoots(std::span<PciRoot> roots) {
  for (std::size_t i = 1; i < roots.size(); ++i) {
    const PciRoot root = roots[i];
    std::size_t at = i;
    while (at > 0 &&
           (roots[at - 1].segment > root.segment ||
            (roots[at - 1].segment == root.segment && roots[at - 1].firstBus > root.firstBus))) {
      roots[at] = roots[at - 1];
      --at;
    }
    roots[at] = root;
  }
}

std::size_t countFunctions(std::span<const PciRoot> roots) {
  std::size_t count = 0;
  forEachFunction(roots, [&count](const PciAddress&, std::size_t) { ++count; });
  return count;
}

ScannedBus::ScannedBus(std::span<const PciRoot> roots, std::span<PciAddress> addressRoom,
                       std::span<std::uint16_t> rootRoom)
    : roots_(roots), addresses_(addressRoom), rootOf_(rootRoom) {
  forEachFunction(roots, [this](const PciAddress& address, std::size_t root) {
    // A function that appears between the count and this scan finds no room, and is not listed.
    if (count_ < addresses_.size() && count_ < rootOf_.size()) {
      addresses_[count_] = address;
      rootOf_[count_] = static_cast<std::uint16_t>(root);
      ++count_;
    }
  });
}

ClassCodeRead ScannedBus::classCode(std::size_t index) {
  if (index >= count_) {
    return ClassCodeRead::gone();
  }
  const std::optional<std::uint32_t> dword =
      roots_[rootOf_[index]].space->readDword(addresses_[index], kClassOffset);
  if (!dword) {
    return ClassCodeRead::unknown();
  }
  if (*dword == 0xffffffffU) {
    return ClassCodeRead::gone();  // nothing answers there any more
  }
  return ClassCodeRead::known(*dword >> 8);  // above the revision ID
}

std::optional<std::uint16_t> ScannedBus::readConfigWord(const PciAddress& address,
                                                        std::uint16_t offset) {
  for (std::size_t i = 0; i < count_; ++i) {
    if (addresses_[i] == address) {
      const std::optional<std::uint32_t> dword =
          roots_[rootOf_[i]].space->readDword(address, static_cast<std::uint16_t>(offset & ~3U));
      if (!dword) {
        return std::nullopt;
      }
      return static_cast<std::uint16_t>(*dword >> ((offset & 2U) * 8));
    }
  }
  return std::nullopt;
}

}  // namespace tovrime::uefi
