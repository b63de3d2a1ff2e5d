/*
 * Walks a directory with readdir(), either passing each name to a callback or collecting them all.
 */
#include "linux/directory.h"

#include <dirent.h>

#include <cerrno>
#include <memory>

namespace tovrime {

int forEachDirectoryEntry(const std::string& path,
                          const std::function<void(std::string_view)>& visit) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) {
    return errno;
  }
  for (;;) {
    // readdir() returns null both at the end and on failure; only an errno cleared beforehand
    // tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      return errno;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      visit(name);
    }
  }
}

DirectoryListing listDirectory(const std::string& path) {
  DirectoryListing listing;
  listing.error =
      forEachDirectoryEntry(path, [&](std::string_view name) { listing.names.emplace_back(name); });
  // A listing that broke off is emptied, so it can't pass for a whole one.
  if (listing.error != 0) {
    listing.names.clear();
  }
  return listing;
}

}  // namespace tovrime
