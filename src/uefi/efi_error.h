// EFI_STATUS values of a failed file operation as the DOS error codes the numbered report shows,
// as errno is on Linux.
#pragma once

#include <cstdint>

namespace tovrime::uefi {

// The error statuses have the top bit of the native word set; only the code below it counts.
inline constexpr std::uint64_t kErrorBit = std::uint64_t{1} << 63;

// The status code (without the error bit) of the EFI errors a file open or read can give.
namespace efi {
inline constexpr std::uint64_t kInvalidParameter = 2;
inline constexpr std::uint64_t kUnsupported = 3;
inline constexpr std::uint64_t kBadBufferSize = 4;
inline constexpr std::uint64_t kBufferTooSmall = 5;
inline constexpr std::uint64_t kNotReady = 6;
inline constexpr std::uint64_t kDeviceError = 7;
inline constexpr std::uint64_t kWriteProtected = 8;
inline constexpr std::uint64_t kOutOfResources = 9;
inline constexpr std::uint64_t kVolumeCorrupted = 10;
inline constexpr std::uint64_t kVolumeFull = 11;
inline constexpr std::uint64_t kNoMedia = 12;
inline constexpr std::uint64_t kMediaChanged = 13;
inline constexpr std::uint64_t kNotFound = 14;
inline constexpr std::uint64_t kAccessDenied = 15;
inline constexpr std::uint64_t kNoMapping = 17;
inline constexpr std::uint64_t kTimeout = 18;
inline constexpr std::uint64_t kSecurityViolation = 26;
}  // namespace efi

// `code` is the status without its error bit.
[[nodiscard]] std::uint16_t systemErrorForEfiStatus(std::uint64_t code);

}  // namespace tovrime::uefi
