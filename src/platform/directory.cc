/*
 * Collects a directory's entry names, closing the handle on every return through its unique_ptr.
 */
#include "platform/directory.h"

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace tovrime {

DirectoryListing listDirectory(const std::string& path) {
  DirectoryListing listing;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) {
    listing.error = errno;
    return listing;
  }
  for (;;) {
    // readdir returns null both at the end and on failure; clearing errno first is what tells them
    // apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) {
        listing.error = errno;
        // A partial listing is dropped, so callers never take it for a complete one.
        listing.names.clear();
      }
      return listing;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      listing.names.emplace_back(name);
    }
  }
}

}  // namespace tovrime
