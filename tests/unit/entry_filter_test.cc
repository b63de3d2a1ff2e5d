// The entry filters against the byte-at-a-time search: the same positions wherever the data lies,
// wherever the search starts and ends, whatever the bytes past the end hold.
#include "core/entry_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "linux/simd_filter.h"

namespace tovrime {
namespace {

// Vendor 1af4, device 1046: two digits that differ, so that a filter taking one for the other
// is caught.
constexpr CandidateKeys kKeys{'4', '6'};

// Every position from `from` on where the filter stops, up to `to`.
std::vector<std::size_t> stops(CandidateFinder find, const char* data, std::size_t from,
                               std::size_t to, CandidateKeys keys) {
  std::vector<std::size_t> found;
  for (std::size_t at = from; (at = find(data, at, to, keys)) < to; ++at) {
    found.push_back(at);
  }
  return found;
}

// The bytes at the given offset into a buffer, with the block's overread behind them: one byte
// that is no candidate, then `tail`. A filter that lets a candidate past the end through is caught,
// whether it reports it or the end.
struct Placed {
  std::string room;
  std::size_t offset;
  [[nodiscard]] const char* data() const { return room.data() + offset; }
};
Placed place(std::string_view bytes, std::size_t offset, char tail) {
  Placed p{std::string(offset, 'x'), offset};
  p.room.append(bytes);
  p.room.push_back('y');
  p.room.append(kEntryFilterOverread - 1, tail);
  return p;
}

TEST(EntryFilterTest, EveryPathStopsWhereAnEntryOrCtrlZMayBegin) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t expected;  // the first stop; the size when there is none
  };
  const std::vector<Case> cases = {
      {"vendor key", "xxv 1af4 Red Hat", 2},
      {"device key", "xxxxxxxxxxxxxxxxxxxd 1af41046 Virtio", 19},
      {"device key without its device digit", "d 1af41044 Other", 16},
      {"device digit without the vendor digit", "d 1af51046 Other", 16},
      {"uppercase letters are no keys", "V 1af4 D 1af41046", 17},
      {"Ctrl-Z", std::string("no entry here, then \x1A", 21), 20},
      {"Ctrl-Z as the last byte of a word", std::string(7, 'y') + "\x1A", 7},
      {"near misses: the bytes one bit off", "t 1af4 f 1af4 w 1af4 \x1B\x19\x9A\xF6 1af4", 30},
      {"bytes above 7Fh", "\xFF\x80\xF6\xE4\xF6\x80\x80\x80\x80\xB4\xB4\xB4 v\x80\x80\x80\x80\x34",
       13},
      {"a key at the very end", "xxxxxxxxxxxxxxxv", 16},
      {"nothing", std::string(100, 'a'), 100},
  };
  for (const Case& c : cases) {
    for (const FilterPath path : availableFilterPaths()) {
      for (std::size_t offset = 0; offset < 32; ++offset) {
        // Past the end, a Ctrl-Z at every position but the first: none of them may be found.
        const Placed placed = place(c.bytes, offset, '\x1A');
        for (std::size_t from = 0; from <= c.expected && from < c.bytes.size(); ++from) {
          EXPECT_EQ(candidateFinder(path)(placed.data(), from, c.bytes.size(), kKeys), c.expected)
              << c.name << ", path " << static_cast<int>(path) << ", offset " << offset << ", from "
              << from;
        }
      }
    }
  }
}

TEST(EntryFilterTest, EveryPathFindsWhatTheScalarSearchFinds) {
  // Random bytes from the few that matter, at every alignment, from every start in the first
  // vector steps, to ends just short of a block's end, with candidates in the overread.
  std::mt19937 rng(29);
  const char alphabet[] = "vd46 \x1A\r\nVt\xF4\x80\xFF\x1B";
  const std::vector<CandidateKeys> keys = {{'4', '6'}, {'6', '4'}, {'4', '4'}, {'\xF4', '\x80'}};
  constexpr std::size_t kSize = 1024;
  for (int round = 0; round < 60; ++round) {
    std::string bytes(kSize, ' ');
    for (char& b : bytes) {
      b = alphabet[rng() % (sizeof alphabet - 1)];
    }
    const CandidateKeys k = keys[static_cast<std::size_t>(round) % keys.size()];
    const Placed placed =
        place(bytes, static_cast<std::size_t>(round) % 16, round % 2 == 0 ? '\x1A' : 'v');
    for (std::size_t from = 0; from < 70; from += 3) {
      for (std::size_t to = kSize; to + 40 > kSize; to -= 7) {
        const std::vector<std::size_t> expected =
            stops(findEntryCandidateScalar, placed.data(), from, to, k);
        for (const FilterPath path : availableFilterPaths()) {
          EXPECT_EQ(stops(candidateFinder(path), placed.data(), from, to, k), expected)
              << "round " << round << ", path " << static_cast<int>(path) << ", from " << from
              << ", to " << to;
        }
      }
    }
  }
}

TEST(EntryFilterTest, TheBuildsOwnFastestIsItsVectorsOrElseItsWords) {
  const CandidateFinder expected =
      kHaveVectorFilter ? candidateFinder(availableFilterPaths()[2]) : findEntryCandidateWords;
  EXPECT_EQ(fastestBuiltInFinder(), expected);
#if defined(__x86_64__) || defined(__aarch64__)
  EXPECT_TRUE(kHaveVectorFilter);
#endif
}

}  // namespace
}  // namespace tovrime
