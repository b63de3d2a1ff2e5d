#include "namedb/database_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace tovrime {
namespace {

char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiLower(x) == asciiLower(y);
         });
}

bool entryExists(int dirFd, const char* name) {
  struct stat st {};
  return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry the database is read from when "pci.dbn" itself is absent: the first name, in
// byte order, that equals it ignoring ASCII letter case (PCI.DBN from DOS media).
std::optional<std::string> findCaseVariant(int dirFd) {
  const int listFd = dirFd == AT_FDCWD ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                       : ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) {
    return std::nullopt;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), ::closedir);
  if (!dir) {
    ::close(listFd);
    return std::nullopt;
  }
  std::optional<std::string> first;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (equalsIgnoringCase(name, kDatabaseName) && (!first || name < *first)) {
      first = std::string(name);
    }
  }
  return first;
}

}  // namespace

SourceRead FileSource::read(std::span<char> into) {
  const ssize_t n = ::read(fd_.get(), into.data(), into.size());
  if (n < 0) {
    return {0, errno};
  }
  return {static_cast<std::size_t>(n), 0};
}

OpenedDatabase openDatabase(int dirFd) {
  // A FIFO named pci.dbn waits here for its writer, as in any program; Ctrl+C ends the wait
  // with EINTR.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  const std::string name(kDatabaseName);
  Fd fd(::openat(dirFd, name.c_str(), kFlags));
  int error = fd.valid() ? 0 : errno;
  if (error == ENOENT && !entryExists(dirFd, name.c_str())) {
    if (const auto variant = findCaseVariant(dirFd)) {
      fd = Fd(::openat(dirFd, variant->c_str(), kFlags));
      error = fd.valid() ? 0 : errno;
    }
  }
  if (error != 0) {
    return {nullptr, error};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    return {nullptr, errno};
  }
  if (S_ISDIR(st.st_mode)) {
    return {nullptr, EISDIR};
  }
  return {std::make_unique<FileSource>(std::move(fd)), 0};
}

}  // namespace tovrime
