/*
 * Fills a temporary file in the target's own directory, so that the rename stays within one file
 * system and swaps old for new in one step. The caller writes through fd(), then commit() keeps
 * the file or the destructor removes it.
 */
#include "mkdb/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tovrime::mkdb {

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {
  temporary_ = target_ + ".XXXXXX";
  fd_ = Fd(::mkostemp(temporary_.data(), O_CLOEXEC));
  if (!fd_.valid()) {
    error_ = errno;
    temporary_.clear();
  }
}

ReplacingFile::~ReplacingFile() {
  if (!committed_ && !temporary_.empty()) {
    ::unlink(temporary_.c_str());
  }
}

int ReplacingFile::commit() {
  // mkstemp makes the file 0600; a database is for everyone to read, as umask allows.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // Syncing before the rename keeps the target's name from reaching unfinished data after a crash.
  // A umask of 022 gives mode 0644.
  if (::fchmod(fd_.get(), 0666 & ~mask) != 0 || ::fsync(fd_.get()) != 0 ||
      ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return errno;
  }
  committed_ = true;
  fd_.reset();
  return 0;
}

}  // namespace tovrime::mkdb
