// The names in a directory, as one listing or one at a time.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrime {

struct DirectoryListing {
  std::vector<std::string> names;  // every entry but "." and "..", in the file system's order
  int error = 0;                   // errno of the open or of the read that failed; names empty
};

// Fails when `path` cannot be opened as a directory or its listing fails part way.
DirectoryListing listDirectory(const std::string& path);

// Each entry's name but "." and "..", in the file system's order, without keeping them: a
// directory of a thousand entries costs no thousand strings. 0, or the errno of the open or of
// the read that failed (the names seen until then were only part of the listing).
int forEachDirectoryEntry(const std::string& path,
                          const std::function<void(std::string_view)>& visit);

}  // namespace tovrime
