// The numbered error report's numbers for failing database operations.
#pragma once

#include <cstdint>

namespace tovrime {

// "Error e at pgm-ctr: L": where in the program the failing operation sits.
inline constexpr int kOpenLocation = 310;
inline constexpr int kEndTestLocation = 320;
inline constexpr int kLineReadLocation = 330;

inline constexpr int kLineTooLong = 15;  // a line of more than 32750 bytes
inline constexpr int kOutOfMemory = 7;   // no memory for the line and the names

struct FileError {
  int errorNumber = 0;
  int location = 0;

  bool operator==(const FileError&) const = default;
};

// DOS's extended error codes (int 21h function 59h), the words every platform reports a failed
// file operation in: Linux maps its errno onto them, UEFI its EFI_STATUS.
namespace dos {
inline constexpr std::uint16_t kInvalidFunction = 1;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInsufficientMemory = 8;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kWriteProtected = 19;
inline constexpr std::uint16_t kUnknownUnit = 20;
inline constexpr std::uint16_t kDriveNotReady = 21;
inline constexpr std::uint16_t kReadFault = 30;
inline constexpr std::uint16_t kGeneralFailure = 31;
}  // namespace dos

// The error number the report shows for a system error code.
int errorNumberForSystemError(std::uint16_t code);

}  // namespace tovrime
