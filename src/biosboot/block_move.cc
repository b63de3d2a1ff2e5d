#include "biosboot/block_move.h"

#include <cstddef>

namespace tovrime::biosboot {

namespace {

void putDescriptor(BlockMoveTable& table, std::size_t at, std::uint32_t base) {
  table[at + 0] = 0xFF;  // limit, low byte first: 64 KiB
  table[at + 1] = 0xFF;
  table[at + 2] = static_cast<std::uint8_t>(base);
  table[at + 3] = static_cast<std::uint8_t>(base >> 8);
  table[at + 4] = static_cast<std::uint8_t>(base >> 16);
  table[at + 5] = 0x93;  // present, data, writable, accessed
  table[at + 6] = 0;
  table[at + 7] = static_cast<std::uint8_t>(base >> 24);  // 0 below 16 MiB, as a 286 needs
}

}  // namespace

BlockMoveTable blockMoveTable(std::uint32_t source, std::uint32_t destination) {
  BlockMoveTable table{};
  putDescriptor(table, 0x10, source);
  putDescriptor(table, 0x18, destination);
  return table;
}

}  // namespace tovrime::biosboot
