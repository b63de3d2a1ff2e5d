// The report's fixed texts.
#pragma once

#include <string_view>

namespace tovrime::messages {

inline constexpr std::string_view kAdapterMissing =
    "Cannot find Network adapter - Remark: This program will not run under Windows!";
// The trailing blank keeps whatever is printed next off the colon.
inline constexpr std::string_view kClassCodeError = "Error reading PCI class code: ";
// The status 86h in core/probe.h has the same name; only the messages namespace keeps the two
// apart.
inline constexpr std::string_view kDeviceNotFound = " = device not found ";
inline constexpr std::string_view kVendorReadError = "Error reading vendor ID";
inline constexpr std::string_view kDeviceReadError = "Error reading device ID";
inline constexpr std::string_view kHeading =
    "TOVRIME has determined the following network adapter from reading the PCI bus:";
// Of the three labels, the later two begin with a blank, to part them from the value before.
inline constexpr std::string_view kBusLabel = "Bus: ";
inline constexpr std::string_view kDeviceLabel = " Device: ";
inline constexpr std::string_view kFunctionLabel = " Function: ";

}  // namespace tovrime::messages
