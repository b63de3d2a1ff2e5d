/*
 * Folds the EFI status codes of a failed file operation into a smaller set of DOS error codes. The
 * error bit has to be stripped first, as statusCode does, because a code that still carries it
 * matches no case and ends as a general failure.
 */
#include "uefi/efi_error.h"

#include "core/error_numbers.h"

namespace tovrime::uefi {

std::uint16_t systemErrorForEfiStatus(std::uint64_t code) {
  switch (code) {
    case efi::kNotFound:
      return dos::kFileNotFound;  // 53
    case efi::kNoMapping:
      return dos::kInvalidDrive;  // 68: no such file system mapping
    case efi::kAccessDenied:
    case efi::kSecurityViolation:
      return dos::kAccessDenied;  // 70
    case efi::kWriteProtected:
      return dos::kWriteProtected;  // 70
    case efi::kNotReady:
    case efi::kNoMedia:
    case efi::kMediaChanged:
    case efi::kTimeout:
      return dos::kDriveNotReady;  // 71
    case efi::kDeviceError:
    case efi::kVolumeCorrupted:
      return dos::kReadFault;  // 72
    case efi::kOutOfResources:
      return dos::kInsufficientMemory;  // 7
    case efi::kInvalidParameter:
    case efi::kUnsupported:
    case efi::kBadBufferSize:
    case efi::kBufferTooSmall:
      return dos::kInvalidFunction;  // 75
    // Codes without a case of their own land here, kVolumeFull among them.
    default:
      return dos::kGeneralFailure;  // 57
  }
}

}  // namespace tovrime::uefi
