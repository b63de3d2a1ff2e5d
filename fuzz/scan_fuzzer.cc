// libFuzzer target: the database scan over arbitrary bytes with arbitrary keys.
//
// Input: vendor ID (2 bytes), device ID (2 bytes), read size selector (1 byte), then the
// database. Properties: the scan gives what a plain byte-by-byte reading gives, and the memory
// it holds stays within one block, one line and two names, whatever the input's size; every entry
// filter this processor runs stops where the byte-at-a-time one does, with the database placed at
// an alignment the selector gives and the overread behind it holding the database again.
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/text_store.h"
#include "linux/scan_memory.h"
#include "linux/simd_filter.h"
#include "reference_scan.h"
#include "test_util.h"

namespace {

using namespace tovrime;

std::atomic<bool> counting{false};
std::atomic<long> live{0};
std::atomic<long> peak{0};

void onMalloc(const volatile void* /*ptr*/, std::size_t size) {
  if (counting) {
    const long now = live += static_cast<long>(size);
    long seen = peak;
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
}

void onFree(const volatile void* ptr) {
  if (counting && ptr != nullptr) {
    live -= static_cast<long>(__sanitizer_get_allocated_size(const_cast<const void*>(ptr)));
  }
}

// One block with its alignment and overread, the line carried between blocks, and two names
// (the block is mapped, not taken from the heap, but counts here all the same).
constexpr long kMemoryBound = static_cast<long>(kBlockSize + 8192 + 3 * kMaxLineLength);

std::vector<std::size_t> stops(CandidateFinder find, const char* data, std::size_t size,
                               CandidateKeys keys) {
  std::vector<std::size_t> found;
  for (std::size_t at = 0; (at = find(data, at, size, keys)) < size; ++at) {
    found.push_back(at);
  }
  return found;
}

void compareFilters(std::string_view db, std::size_t offset, CandidateKeys keys,
                    std::string_view overread) {
  std::string room(offset, '\0');
  room.append(db);
  for (std::size_t i = 0; i < kEntryFilterOverread; ++i) {
    room.push_back(overread.empty() ? '\x1A' : overread[i % overread.size()]);
  }
  const char* data = room.data() + offset;
  const std::vector<std::size_t> expected = stops(findEntryCandidateScalar, data, db.size(), keys);
  for (const FilterPath path : availableFilterPaths()) {
    if (stops(candidateFinder(path), data, db.size(), keys) != expected) {
      std::fprintf(stderr, "filter path %d stops elsewhere than the byte-at-a-time search\n",
                   static_cast<int>(path));
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) {
    return 0;
  }
  const auto vendorId = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const auto deviceId = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
  static constexpr std::size_t kChunks[] = {1, 2, 3, 7, 64, 4096, kBlockSize};
  const std::size_t chunk = kChunks[data[4] % std::size(kChunks)];
  const std::string_view db(reinterpret_cast<const char*>(data) + 5, size - 5);

  const VendorKey vendor = buildVendorKey(vendorId);
  const DeviceKey device = buildDeviceKey(vendor, deviceId);
  test::MemorySource source(std::string(db), chunk);

  live = 0;
  peak = 0;
  counting = true;
  const test::ScanResult outcome = test::scanSource(source, vendor, device);
  counting = false;
  if (peak > kMemoryBound) {
    std::fprintf(stderr, "scan held %ld bytes for a %zu-byte database\n", peak.load(), db.size());
    std::abort();
  }

  compareFilters(db, data[4] >> 4, candidateKeysOf(vendor, device), db);

  const test::ReferenceResult expected = test::referenceScan(db, vendor.text(), device.text());
  if (outcome.error.has_value() != expected.lineTooLong) {
    std::fprintf(stderr, "error %d, while the plain reading says the line %s too long\n",
                 outcome.error ? outcome.error->errorNumber : 0,
                 expected.lineTooLong ? "is" : "is not");
    std::abort();
  }
  if (outcome.error && outcome.error->errorNumber != kLineTooLong) {
    std::abort();
  }
  if (!expected.lineTooLong && !(outcome.names == expected.names)) {
    std::fprintf(stderr, "names differ from the plain reading\n");
    std::abort();
  }
  return 0;
}
