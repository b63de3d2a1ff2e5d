/*
 * Finds and opens the database, then hands its bytes on block by block. The search tries the exact
 * name, a variant in other letter case, and last the installed path, moving on only when the
 * directory has no such entry. The outcome stays in opened_ and the last errno in error_, from
 * which explain() builds its line after a failure.
 */
#include "linux/database_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "linux/system_error.h"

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

// Symbolic links are not followed, so a dangling link named pci.dbn counts as present: its ENOENT
// is kept as the error and no other file is tried.
bool entryExists(int dirFd, const char* name) {
  struct stat st {};
  return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry the database is read from when "pci.dbn" itself is absent: the first name, in
// byte order, that equals it ignoring ASCII letter case (PCI.DBN from DOS media).
std::optional<std::string> findCaseVariant(int dirFd) {
  // closedir() also closes the descriptor it was given, so the listing gets one of its own and
  // dirFd stays open for the openat() that follows.
  const int listFd = dirFd == AT_FDCWD ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                       : ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) {
    return std::nullopt;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), ::closedir);
  // fdopendir() takes over the descriptor only when it succeeds; after a failure it must be closed
  // by hand.
  if (!dir) {
    ::close(listFd);
    return std::nullopt;
  }
  std::optional<std::string> first;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    // Keeping the smallest name makes the choice independent of the listing's order: of "Pci.dbn"
    // and "PCI.DBN" the latter wins, as 'C' sorts before 'c'.
    if (equalsIgnoringCase(name, kDatabaseName) && (!first || name < *first)) {
      first = std::string(name);
    }
  }
  return first;
}

}  // namespace

OpenedDatabase openDatabase(int dirFd, std::string_view installed) {
  // A FIFO named pci.dbn waits here for its writer, as in any program; Ctrl+C ends the wait
  // with EINTR.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  OpenedDatabase db;
  db.path = std::string(kDatabaseName);
  Fd& fd = db.fd;
  fd = Fd(::openat(dirFd, db.path.c_str(), kFlags));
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
      // With both places empty, the path goes back to the plain name and the folders searched go
      // into looked. An installed "/pci.dbn" leaves an empty folder, shown as "/".
      if (db.error == ENOENT) {
        db.path = std::string(kDatabaseName);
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
  // Opening a directory read-only succeeds, so the type is checked here to make it fail as an
  // open, not at the first read.
  if (::fstat(fd.get(), &st) != 0) {
    db.error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    db.error = EISDIR;
  }
  if (db.error != 0) {
    fd.reset();
  }
  return db;
}

// Keeps the errno for explain(). EINTR sets interrupted and not failed, so the caller can tell a
// signal from a real fault.
DatabaseResult DatabaseFile::failed(int error) {
  error_ = error;
  DatabaseResult result;
  if (error == EINTR) {
    result.interrupted = true;
  } else {
    result.failed = true;
    result.systemError = systemErrorForErrno(error);
  }
  return result;
}

DatabaseResult DatabaseFile::open() {
  opened_ = openDatabase(dirFd_, installed_);
  return opened_.error != 0 ? failed(opened_.error) : DatabaseResult{};
}

DatabaseResult DatabaseFile::read(std::span<char> into) {
  const ssize_t n = ::read(opened_.fd.get(), into.data(), into.size());
  if (n < 0) {
    return failed(errno);
  }
  // A size of 0 with neither flag set marks the end of the file.
  DatabaseResult result;
  result.size = static_cast<std::size_t>(n);
  return result;
}

void DatabaseFile::explain(DatabaseFailure failure) {
  const std::string& path = opened_.path;
  switch (failure) {
    case DatabaseFailure::kOpen: {
      std::string line = "cannot open " + path + ": " + errorText(error_);
      if (!opened_.looked.empty()) {
        line += " (looked in " + opened_.looked + ")";
      }
      log_.report(line);
      break;
    }
    case DatabaseFailure::kRead:
      log_.report("cannot read " + path + ": " + errorText(error_));
      break;
    case DatabaseFailure::kLineTooLong:
      log_.report(path + ": a line is longer than 32750 bytes");
      break;
    // This failure need not come from a system call, so error_ may hold something else; ENOMEM
    // supplies the text.
    case DatabaseFailure::kOutOfMemory:
      log_.report("cannot read " + path + ": " + errorText(ENOMEM));
      break;
  }
}

}  // namespace tovrime
