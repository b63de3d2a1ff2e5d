#include "probe/function_list.h"

#include <algorithm>

namespace tovrime {

FunctionList::FunctionList(std::string root, std::vector<Entry> entries) : root_(std::move(root)) {
  addresses_.reserve(entries.size());
  names_.reserve(entries.size());
  // Linux lists a bus's functions as it found them, which is nearly always address order:
  // then the listing is taken as it stands.
  const auto byAddress = [](const Entry& a, const Entry& b) { return a.first < b.first; };
  if (std::is_sorted(entries.begin(), entries.end(), byAddress)) {
    for (auto& [address, name] : entries) {
      addresses_.push_back(address);
      names_.push_back(std::move(name));
    }
    return;
  }
  // Sorting small (address, position) pairs and then moving each name once costs a fraction
  // of sorting the entries themselves, names and all.
  std::vector<std::pair<PciAddress, std::size_t>> order;
  order.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    order.emplace_back(entries[i].first, i);
  }
  std::sort(order.begin(), order.end());
  for (const auto& [address, position] : order) {
    addresses_.push_back(address);
    names_.push_back(std::move(entries[position].second));
  }
}

std::string FunctionList::path(std::size_t index) const {
  return root_ + "/" + names_[index];
}

std::optional<std::size_t> FunctionList::find(const PciAddress& address) const {
  const auto it = std::lower_bound(addresses_.begin(), addresses_.end(), address);
  if (it == addresses_.end() || *it != address) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(it - addresses_.begin());
}

}  // namespace tovrime
