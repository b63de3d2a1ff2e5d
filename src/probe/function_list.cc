#include "probe/function_list.h"

#include <algorithm>

namespace tovrime {

FunctionList::FunctionList(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end());
  addresses_.reserve(entries.size());
  paths_.reserve(entries.size());
  for (auto& [address, path] : entries) {
    addresses_.push_back(address);
    paths_.push_back(std::move(path));
  }
}

const std::string* FunctionList::find(const PciAddress& address) const {
  const auto it = std::lower_bound(addresses_.begin(), addresses_.end(), address);
  if (it == addresses_.end() || *it != address) {
    return nullptr;
  }
  return &paths_[static_cast<std::size_t>(it - addresses_.begin())];
}

}  // namespace tovrime
