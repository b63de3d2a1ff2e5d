// One entry filter over a whole database in memory, every stop taken in turn, as the scan takes
// them: run under `valgrind --tool=callgrind` for the filter's instructions a byte.
//   filter_cost PATH scalar|words|vectors|avx2 [VENDOR DEVICE]   (hex IDs, default 8086 100e)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/entry_filter.h"
#include "core/keys.h"
#include "linux/simd_filter.h"

int main(int argc, char** argv) {
  using namespace tovrime;
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: filter_cost PATH scalar|words|vectors|avx2 [VENDOR DEVICE]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t size = data.size();
  data.append(kEntryFilterOverread, '\0');
  CandidateFinder find = nullptr;
  for (const FilterPath path : availableFilterPaths()) {
    const char* name = path == FilterPath::kScalar  ? "scalar"
                       : path == FilterPath::kWords ? "words"
                       : path == FilterPath::kAvx2  ? "avx2"
                                                    : "vectors";
    if (std::strcmp(name, argv[2]) == 0) {
      find = candidateFinder(path);
    }
  }
  if (find == nullptr) {
    std::fprintf(stderr, "filter_cost: no filter %s on this processor\n", argv[2]);
    return 2;
  }
  const auto vendorId =
      static_cast<std::uint16_t>(argc == 5 ? std::strtoul(argv[3], nullptr, 16) : 0x8086);
  const auto deviceId =
      static_cast<std::uint16_t>(argc == 5 ? std::strtoul(argv[4], nullptr, 16) : 0x100e);
  const VendorKey vendor = buildVendorKey(vendorId);
  const CandidateKeys keys = candidateKeysOf(vendor, buildDeviceKey(vendor, deviceId));
  std::size_t stops = 0;
  for (std::size_t at = 0; (at = find(data.data(), at, size, keys)) < size; ++at) {
    ++stops;
  }
  std::printf("%s: %zu stops in %zu bytes\n", argv[2], stops, size);
  return 0;
}
