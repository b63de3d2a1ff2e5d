/*
 * Finds the name database and opens it as a source to be read in blocks. openDatabase goes from
 * one candidate to the next only while the name is absent; any other failure ends the search.
 * Errors come back as an errno value in the result, and the source is set only when all checks
 * have passed.
 */
#include "namedb/database_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace tovrime {
namespace {

// Independent of the locale; bytes outside A to Z pass unchanged.
char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiLower(x) == asciiLower(y);
         });
}

// Does not follow a symbolic link, so a dangling one counts as an entry although opening it gives
// ENOENT.
bool entryExists(int dirFd, const char* name) {
  struct stat st {};
  return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry the database is read from when "pci.dbn" itself is absent: the first name, in
// byte order, that equals it ignoring ASCII letter case (PCI.DBN from DOS media).
std::optional<std::string> findCaseVariant(int dirFd) {
  // Opens the directory afresh because closedir closes the descriptor it was given, and dirFd
  // belongs to the caller.
  const int listFd = dirFd == AT_FDCWD ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                       : ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) {
    return std::nullopt;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), ::closedir);
  // A failed fdopendir leaves listFd open, and the empty pointer will not call closedir.
  if (!dir) {
    ::close(listFd);
    return std::nullopt;
  }
  std::optional<std::string> first;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    // readdir has no fixed order, so the smallest name makes the choice repeatable: "PCI.DBN" wins
    // over "Pci.dbn".
    if (equalsIgnoringCase(name, kDatabaseName) && (!first || name < *first)) {
      first = std::string(name);
    }
  }
  return first;
}

}  // namespace

// One read(2) per call: a short count is passed on as it is, not filled up.
SourceRead FileSource::read(std::span<char> into) {
  const ssize_t n = ::read(fd_.get(), into.data(), into.size());
  if (n < 0) {
    return {0, errno};
  }
  return {static_cast<std::size_t>(n), 0};
}

OpenedDatabase openDatabase(int dirFd, std::string_view installed) {
  // A FIFO named pci.dbn waits here for its writer, as in any program; Ctrl+C ends the wait
  // with EINTR.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  OpenedDatabase db;
  db.path = std::string(kDatabaseName);
  Fd fd(::openat(dirFd, db.path.c_str(), kFlags));
  db.error = fd.valid() ? 0 : errno;
  if (db.error == ENOENT && !entryExists(dirFd, db.path.c_str())) {
    if (auto variant = findCaseVariant(dirFd)) {
      db.path = std::move(*variant);
      fd = Fd(::openat(dirFd, db.path.c_str(), kFlags));
      db.error = fd.valid() ? 0 : errno;
    } else if (!installed.empty()) {
      db.path = std::string(installed);
      fd = Fd(::open(db.path.c_str(), kFlags));
      db.error = fd.valid() ? 0 : errno;
      if (db.error == ENOENT) {
        db.path = std::string(kDatabaseName);
        // For "/pci.dbn" the part before the last slash is empty, so the root is named as "/".
        const std::string_view folder = installed.substr(0, installed.rfind('/'));
        db.looked = "the current directory and " + std::string(folder.empty() ? "/" : folder);
      }
    } else {
      db.looked = "the current directory";
    }
  }
  if (db.error != 0) {
    return db;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    db.error = errno;
    return db;
  }
  // Opening a directory read-only succeeds, so without this test the error would show only at the
  // first read.
  if (S_ISDIR(st.st_mode)) {
    db.error = EISDIR;
    return db;
  }
  db.source = std::make_unique<FileSource>(std::move(fd));
  return db;
}

}  // namespace tovrime
