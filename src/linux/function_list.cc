/*
 * Keeps a listing of functions compactly and gives it out in address order. add() appends each
 * name to one shared string and records its place beside a packed key. sort() must follow the last
 * add(), because addresses() and find() see only what it rebuilt.
 */
#include "linux/function_list.h"

#include <algorithm>

namespace tovrime {
namespace {

// Domain, bus, device and function go from the highest bits down, so comparing keys compares
// addresses: 0000:02:00.1 becomes 0x20001 and sorts after 0000:00:03.0, which is 0x300.
std::uint64_t keyOf(const PciAddress& a) {
  return std::uint64_t{a.domain} << 32 | std::uint64_t{a.bus} << 16 | std::uint64_t{a.device} << 8 |
         a.function;
}

// Undoes keyOf(); each cast drops the higher fields.
PciAddress addressOf(std::uint64_t key) {
  return PciAddress{.domain = static_cast<std::uint32_t>(key >> 32),
                    .bus = static_cast<std::uint8_t>(key >> 16),
                    .device = static_cast<std::uint8_t>(key >> 8),
                    .function = static_cast<std::uint8_t>(key)};
}

}  // namespace

FunctionList::FunctionList(std::string root, const std::vector<Entry>& entries)
    : root_(std::move(root)) {
  listed_.reserve(entries.size());
  for (const auto& [address, name] : entries) {
    add(address, name);
  }
  sort();
}

void FunctionList::reserve(std::size_t functions, std::size_t nameBytes) {
  listed_.reserve(functions);
  names_.reserve(nameBytes);
}

void FunctionList::add(const PciAddress& address, std::string_view name) {
  // The start is the length of names_ before the append, so this must come first.
  listed_.push_back({keyOf(address), static_cast<std::uint32_t>(names_.size()),
                     static_cast<std::uint32_t>(name.size())});
  names_.append(name);
}

void FunctionList::sort() {
  // Linux lists a bus's functions as it found them or by a hash of their names: the first is
  // taken as it stands.
  const auto byAddress = [](const Listed& a, const Listed& b) { return a.key < b.key; };
  if (!std::is_sorted(listed_.begin(), listed_.end(), byAddress)) {
    std::sort(listed_.begin(), listed_.end(), byAddress);
  }
  // Rebuilt in listed_'s order, so an index from find() also fits path().
  addresses_.clear();
  addresses_.reserve(listed_.size());
  for (const Listed& l : listed_) {
    addresses_.push_back(addressOf(l.key));
  }
}

std::string FunctionList::path(std::size_t index) const {
  const Listed& l = listed_[index];
  std::string path;
  path.reserve(root_.size() + 1 + l.nameSize);
  path.append(root_).append("/").append(names_, l.nameStart, l.nameSize);
  return path;
}

std::optional<std::size_t> FunctionList::find(const PciAddress& address) const {
  // The binary search relies on sorted addresses and stops at the first one not below the target,
  // which may be a different function.
  const auto it = std::lower_bound(addresses_.begin(), addresses_.end(), address);
  if (it == addresses_.end() || *it != address) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(it - addresses_.begin());
}

}  // namespace tovrime
