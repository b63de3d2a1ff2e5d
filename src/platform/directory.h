// The names in a directory, as one listing.
#pragma once

#include <string>
#include <vector>

namespace tovrime {

struct DirectoryListing {
  std::vector<std::string> names;  // every entry but "." and "..", in the file system's order
  int error = 0;                   // errno of the open or of the read that failed; names empty
};

// Fails when `path` cannot be opened as a directory or its listing fails part way.
DirectoryListing listDirectory(const std::string& path);

}  // namespace tovrime
