/*
 * Maps an errno to a DOS error code with one switch, in which several errno values may share a
 * code.
 */
#include "linux/system_error.h"

#include <cerrno>

#include "core/error_numbers.h"

namespace tovrime {

std::uint16_t systemErrorForErrno(int error) {
  switch (error) {
    case ENOENT:
      return dos::kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return dos::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return dos::kAccessDenied;
    case ENOMEM:
      return dos::kInsufficientMemory;
    case EIO:
      return dos::kGeneralFailure;
    case ENXIO:
    case ENODEV:
      return dos::kUnknownUnit;
    // A value not listed above ends here, 0 included, so the result means something only after a
    // failure.
    default:
      return dos::kInvalidFunction;
  }
}

}  // namespace tovrime
