// EFI_STATUS values of a failed file operation as the DOS error codes the numbered report shows,
// as errno is on Linux.
#pragma once

#include <cstdint>

namespace tovrime::uefi {

// An EFI status without its error bit, which is the top bit of the firmware's UINTN: bit 63 on
// x64 and AArch64, bit 31 on IA-32.
template <typename Status>
constexpr std::uint64_t statusCode(Status status) {
  return status & ~(Status{1} << (sizeof(Status) * 8 - 1));
}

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
