// Throughput of the database scan, in bytes per second, over a generated pci.dbn held in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/scan.h"
#include "linux/scan_memory.h"
#include "linux/simd_filter.h"

namespace {

using namespace tovrime;

// Lines shaped like those made from pci.ids: a vendor, then its devices, names of a few words.
std::string generateDatabase(std::size_t size) {
  static const char* const kWords[] = {
      "Ethernet",    "Controller", "Gigabit",    "Network",       "Connection",
      "Adapter",     "PCI",        "Express",    "Wireless",      "Family",
      "Bridge",      "Audio",      "USB",        "SATA",          "Inc.",
      "Corporation", "Systems",    "Technology", "Semiconductor", "[Radeon RX 6800]"};
  // The fixed seed gives the same database on every run, so that throughput figures can be
  // compared.
  std::mt19937 rng(42);
  auto name = [&] {
    std::string n;
    const int words = 2 + static_cast<int>(rng() % 5);
    for (int w = 0; w < words; ++w) {
      n += (w > 0 ? " " : "");
      n += kWords[rng() % std::size(kWords)];
    }
    return n;
  };
  std::string db;
  db.reserve(size + 256);
  // The longest name is six words of 16 characters and five blanks, 101 in all; with 11 characters
  // before it and CR LF behind, that makes 114, so no line is cut.
  char line[256];
  // The size is tested only between vendors, so the text ends on a whole line and may run past
  // `size` by part of one vendor's group.
  for (unsigned vendor = 0; db.size() < size; vendor = (vendor + 1) % 0xFFFF) {
    std::snprintf(line, sizeof line, "v %04x %s\r\n", vendor, name().c_str());
    db += line;
    const unsigned devices = rng() % 16;
    for (unsigned d = 0; d < devices; ++d) {
      std::snprintf(line, sizeof line, "d %04x%04x %s\r\n", vendor,
                    static_cast<unsigned>(rng() % 0xFFFF), name().c_str());
      db += line;
    }
  }
  return db;
}

// Reads from a view without owning the bytes: the string behind it must outlive the object. Each
// read drops what it copied and, once nothing is left, gives size 0, the end of the data.
class MemoryDatabase final : public Database {
 public:
  explicit MemoryDatabase(std::string_view bytes) : bytes_(bytes) {}
  DatabaseResult open() override { return {}; }
  DatabaseResult read(std::span<char> into) override {
    const std::size_t n = std::min(into.size(), bytes_.size());
    std::memcpy(into.data(), bytes_.data(), n);
    bytes_.remove_prefix(n);
    return {.size = n};
  }
  void close() override {}
  void explain(DatabaseFailure /*failure*/) override {}

 private:
  std::string_view bytes_;
};

// Nothing is ever pending, so a break cannot cut a timed scan short.
class NoBreak final : public BreakFlag {
 public:
  [[nodiscard]] bool pending() const override { return false; }
  void acknowledge() override {}
};

void BM_ScanDatabase(benchmark::State& state) {
  const std::string db = generateDatabase(static_cast<std::size_t>(state.range(0)));
  const VendorKey vendor = buildVendorKey(0x1AF4);
  const DeviceKey device = buildDeviceKey(vendor, 0x1041);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop
    // Reading uses up the view, so each iteration needs a fresh one; the generated bytes are
    // shared, and making them stays outside the timed loop.
    MemoryDatabase database(db);
    HeapScanMemory memory;
    NoBreak noBreak;
    ScanOutcome outcome =
        scanDatabase(database, memory, vendor, device, noBreak, fastestCandidateFinder());
    benchmark::DoNotOptimize(outcome);
  }
  // Counts the true length, which may exceed the requested one.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * db.size()));
}
BENCHMARK(BM_ScanDatabase)->Arg(1 << 20)->Arg(64 << 20);

}  // namespace

BENCHMARK_MAIN();
