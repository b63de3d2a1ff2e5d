// The names in a directory, as one listing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovrime {

// Every entry but "." and "..", in the order the file system gives them; nothing when `path`
// cannot be opened as a directory or its listing fails part way.
std::optional<std::vector<std::string>> listDirectory(const std::string& path);

}  // namespace tovrime
