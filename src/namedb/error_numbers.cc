#include "namedb/error_numbers.h"

#include <cerrno>

namespace tovrime {

int errorNumberForErrno(int error) {
  switch (error) {
    case ENOENT:
      return 53;  // file not found
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return 76;  // path not found
    case EMFILE:
    case ENFILE:
      return 67;  // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return 70;  // access denied
    case ENOMEM:
      return kOutOfMemory;
    case EIO:
      return 57;  // general failure of the device
    case ENXIO:
    case ENODEV:
      return 68;  // unknown unit
    default:
      return 75;
  }
}

}  // namespace tovrime
