/*
 * Walks a flattened device tree once, token by token, and turns enabled generic ECAM host bridge
 * nodes into windows. Properties are gathered in a stack of nodes indexed by depth, and a node is
 * judged only at its end token, when its properties are known and its parent's cell counts still
 * stand one level up. Header offsets and sizes are checked against the stated total before the
 * walk, and a walk that meets broken structure stops and keeps the windows it has.
 */
#include "uefi/device_tree_ecam.h"

#include <optional>
#include <string_view>

namespace tovrime::uefi {
namespace {

using namespace std::string_view_literals;

// The flattened device tree's structure block: big-endian 32-bit tokens, names and property
// values padded to 4 bytes.
constexpr std::uint32_t kMagic = 0xd00dfeed;
constexpr std::uint32_t kBeginNode = 1;
constexpr std::uint32_t kEndNode = 2;
constexpr std::uint32_t kProperty = 3;
constexpr std::uint32_t kNop = 4;
constexpr std::size_t kHeaderSize = 40;
// No firmware's tree comes near this; a size beyond it is a blob that is no device tree.
constexpr std::uint32_t kMaxTreeSize = 64U << 20;
constexpr std::size_t kMaxDepth = 16;

// The caller makes sure that four bytes are there from `at`; the span is indexed unchecked.
std::uint32_t big32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// A value of `cells` 32-bit cells (at most 2) from the front of `value`, which it shortens.
std::optional<std::uint64_t> takeCells(std::span<const std::uint8_t>& value, std::uint32_t cells) {
  const std::size_t bytes = std::size_t{cells} * 4;
  // Zero cells are allowed: they give 0 and use up no bytes.
  if (cells > 2 || value.size() < bytes) {
    return std::nullopt;
  }
  std::uint64_t number = 0;
  for (std::size_t at = 0; at < bytes; at += 4) {
    // The first cell is the high half, so the cells 1 and 0 give 100000000h.
    number = (number << 32) | big32(value, at);
  }
  value = value.subspan(bytes);
  return number;
}

// A string list is strings laid end to end, each closed by a NUL, and an item must match as a
// whole. Bytes after the last NUL are not compared, so a value without one holds no items.
bool listHas(std::span<const std::uint8_t> strings, std::string_view wanted) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (strings[i] == 0) {
      const std::string_view item(reinterpret_cast<const char*>(strings.data() + start), i - start);
      if (item == wanted) {
        return true;
      }
      start = i + 1;
    }
  }
  return false;
}

// What a node says about itself, and the cell counts its children's `reg` is written in.
struct Node {
  std::uint32_t addressCells = 2;  // a device tree's defaults where a node names none
  std::uint32_t sizeCells = 1;
  bool ecam = false;
  bool disabled = false;
  // Both spans point into the blob, which has to outlive the walk; an absent property leaves its
  // span empty.
  std::span<const std::uint8_t> reg;
  std::span<const std::uint8_t> busRange;
  std::optional<std::uint32_t> domain;
};

std::optional<EcamWindow> windowOf(const Node& node, const Node& parent) {
  std::span<const std::uint8_t> reg = node.reg;
  // `reg` holds the address first and then the size, each in the parent's cell counts. takeCells
  // moves the span on, so the two calls must keep this order.
  const std::optional<std::uint64_t> base = takeCells(reg, parent.addressCells);
  const std::optional<std::uint64_t> size = takeCells(reg, parent.sizeCells);
  // A bus takes 1 MiB, so a smaller window would not hold even one.
  if (!base || !size || *size < (1U << 20)) {
    return std::nullopt;
  }
  std::uint32_t first = 0;
  std::uint32_t last = 0xff;
  if (!node.busRange.empty()) {
    if (node.busRange.size() < 8) {
      return std::nullopt;
    }
    first = big32(node.busRange, 0);
    last = big32(node.busRange, 4);
  }
  if (first > last || last > 0xff) {
    return std::nullopt;
  }
  // The window holds as many buses as its size has MiB, counted from the range's first.
  const std::uint64_t buses = *size >> 20;
  // A 16 MiB window without a bus-range starts out as buses 0 to 255 but holds only 16, so its
  // last bus becomes 15.
  if (last - first + 1 > buses) {
    last = static_cast<std::uint32_t>(first + buses - 1);
  }
  return EcamWindow{.base = *base,
                    .segment = 0,
                    .firstBus = static_cast<std::uint8_t>(first),
                    .lastBus = static_cast<std::uint8_t>(last)};
}

}  // namespace

std::size_t ecamWindowsInDeviceTree(const std::uint8_t* blob, std::span<EcamWindow> windows) {
  const std::span<const std::uint8_t> header(blob, kHeaderSize);
  if (big32(header, 0) != kMagic) {
    return 0;
  }
  const std::uint32_t total = big32(header, 4);
  const std::uint32_t structAt = big32(header, 8);
  const std::uint32_t stringsAt = big32(header, 12);
  const std::uint32_t stringsSize = big32(header, 32);
  const std::uint32_t structSize = big32(header, 36);
  // Each offset is compared with the total before it is subtracted from it, so the unsigned
  // differences cannot wrap.
  if (total > kMaxTreeSize || total < kHeaderSize || structAt > total ||
      structSize > total - structAt || stringsAt > total || stringsSize > total - stringsAt) {
    return 0;
  }
  const std::span<const std::uint8_t> tree(blob, total);
  const std::span<const std::uint8_t> structure = tree.subspan(structAt, structSize);
  const std::span<const std::uint8_t> strings = tree.subspan(stringsAt, stringsSize);

  Node nodes[kMaxDepth + 1];  // nodes[0] stands above the root node
  std::size_t depth = 0;
  std::size_t found = 0;
  std::uint32_t unnumbered = 0;
  std::size_t at = 0;
  while (at + 4 <= structure.size()) {
    const std::uint32_t token = big32(structure, at);
    at += 4;
    if (token == kBeginNode) {
      while (at < structure.size() && structure[at] != 0) {
        ++at;
      }
      // With the NUL at offset 8 or at 11 the next token is at 12 either way, since 12 and 15 both
      // round down to it.
      at = (at + 4) & ~std::size_t{3};  // past the name's NUL and its padding
      // Nodes below the depth limit are still counted, so that their end tokens pair up, but
      // nothing is stored for them.
      if (++depth <= kMaxDepth) {
        nodes[depth] = Node{};
      }
    } else if (token == kEndNode) {
      if (depth == 0) {
        return found;
      }
      if (depth <= kMaxDepth && nodes[depth].ecam && !nodes[depth].disabled) {
        std::optional<EcamWindow> window = windowOf(nodes[depth], nodes[depth - 1]);
        if (window && addressable(*window) && found < windows.size()) {
          // The count goes up for each enabled ECAM node within the depth limit, even one with its
          // own domain or no usable window. The third such node, if it names no domain, therefore
          // gets segment 2.
          window->segment = nodes[depth].domain.value_or(unnumbered);
          windows[found++] = *window;
        }
        ++unnumbered;
      }
      --depth;
    } else if (token == kProperty) {
      if (at + 8 > structure.size()) {
        return found;
      }
      const std::uint32_t length = big32(structure, at);
      const std::uint32_t nameAt = big32(structure, at + 4);
      at += 8;
      if (length > structure.size() - at || nameAt >= strings.size()) {
        return found;
      }
      const std::span<const std::uint8_t> value = structure.subspan(at, length);
      at = (at + length + 3) & ~std::size_t{3};
      // `at` is already past the padded value, so a property outside the stored levels can simply
      // be skipped.
      if (depth == 0 || depth > kMaxDepth) {
        continue;
      }
      const std::span<const std::uint8_t> rest = strings.subspan(nameAt);
      std::size_t nameLength = 0;
      while (nameLength < rest.size() && rest[nameLength] != 0) {
        ++nameLength;
      }
      const std::string_view name(reinterpret_cast<const char*>(rest.data()), nameLength);
      Node& node = nodes[depth];
      if (name == "compatible"sv) {
        node.ecam = listHas(value, "pci-host-ecam-generic"sv);
      } else if (name == "status"sv) {
        // This runs only when the property is there: a node without a status stays enabled.
        node.disabled = !listHas(value, "okay"sv) && !listHas(value, "ok"sv);
      } else if (name == "reg"sv) {
        node.reg = value;
      } else if (name == "bus-range"sv) {
        node.busRange = value;
      } else if (name == "linux,pci-domain"sv && length >= 4) {
        node.domain = big32(value, 0);
      } else if (name == "#address-cells"sv && length >= 4) {
        node.addressCells = big32(value, 0);
      } else if (name == "#size-cells"sv && length >= 4) {
        node.sizeCells = big32(value, 0);
      }
    } else if (token != kNop) {
      return found;  // the end, or no tree any more: what was found before it stands
    }
  }
  return found;
}

}  // namespace tovrime::uefi
