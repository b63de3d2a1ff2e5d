#include "core/entry_filter.h"

#include "core/line_ends.h"

namespace tovrime {

CandidateKeys candidateKeysOf(const VendorKey& vendor, const DeviceKey& device) {
  return {vendor.bytes[5], device.bytes[9]};
}

std::size_t findEntryCandidateScalar(const char* data, std::size_t from, std::size_t to,
                                     CandidateKeys keys) {
  for (std::size_t i = from; i < to; ++i) {
    const char* p = data + i;
    if (*p == kCtrlZ ||
        (p[5] == keys.vendorDigit && (*p == 'v' || (*p == 'd' && p[9] == keys.deviceDigit)))) {
      return i;
    }
  }
  return to;
}

}  // namespace tovrime
