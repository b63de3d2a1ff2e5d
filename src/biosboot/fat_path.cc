#include "biosboot/fat_path.h"

#include "biosboot/little_endian.h"
#include "biosboot/medium_error.h"

namespace tovrime::biosboot {
namespace {

constexpr std::uint32_t kEntryBytes = 32;
constexpr std::uint32_t kNameBytes = 11;
constexpr std::uint8_t kEndOfDirectory = 0x00;
constexpr std::uint8_t kDeleted = 0xE5;
// A name whose first byte is E5h (a lead byte of some code pages) is stored with 05h there.
constexpr std::uint8_t kStoredE5 = 0x05;
constexpr std::uint8_t kLongName = 0x0F;  // read-only, hidden, system and volume label at once
constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
// A FAT directory holds at most 65536 entries (DOS numbers them in 16 bits): 2 MiB. A chain
// that goes on past that, or past as many clusters as the volume has, loops.
constexpr std::uint32_t kMostDirectoryUnits = 65536 * kEntryBytes / kUnitBytes;

using ShortName = char[kNameBytes];

char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The stored form of one name of the path: 8 bytes of name and 3 of extension, blank-padded.
// False when the name has no such form. (By hand: string_view's find and substr would bring
// memchr and an exception into a program that has neither.)
bool shortName(std::string_view name, ShortName& out) {
  for (char& c : out) {
    c = ' ';
  }
  std::size_t base = 0;
  std::size_t extension = 0;
  bool dot = false;
  for (const char c : name) {
    if (c == '.') {
      if (dot) {
        return false;
      }
      dot = true;
    } else if (!dot && base < 8) {
      out[base++] = upperAscii(c);
    } else if (dot && extension < 3) {
      out[8 + extension++] = upperAscii(c);
    } else {
      return false;
    }
  }
  return base > 0;
}

bool sameName(const char* entry, const ShortName& want) {
  for (std::uint32_t i = 0; i < kNameBytes; ++i) {
    char stored = entry[i];
    if (i == 0 && byteAt(entry) == kStoredE5) {
      stored = static_cast<char>(kDeleted);
    }
    if (upperAscii(stored) != want[i]) {
      return false;
    }
  }
  return true;
}

// The directory's 512-byte units in order: the fixed root of FAT12 and FAT16 (cluster 0), or
// a cluster chain.
class DirectoryUnits {
 public:
  DirectoryUnits(const FatVolume& volume, std::uint32_t cluster)
      : volume_(volume), cluster_(cluster) {
    if (cluster == 0) {
      unit_ = volume.rootUnit();
      left_ = volume.rootUnits();
    } else {
      unit_ = volume.clusterUnit(cluster);
      left_ = volume.unitsPerCluster();
      clusters_ = 1;
    }
  }

  // The next unit's number; `end` when the directory has no more.
  [[nodiscard]] std::uint16_t next(std::uint32_t& unit, bool& end) {
    end = false;
    if (left_ == 0) {
      if (cluster_ == 0) {
        end = true;
        return 0;
      }
      const NextCluster next = volume_.next(cluster_);
      if (next.error != 0 || next.end) {
        end = next.end;
        return next.error;
      }
      if (++clusters_ > volume_.clusterCount()) {
        return kMediumDamaged;
      }
      cluster_ = next.cluster;
      unit_ = volume_.clusterUnit(cluster_);
      left_ = volume_.unitsPerCluster();
    }
    if (++units_ > kMostDirectoryUnits) {
      return kMediumDamaged;
    }
    unit = unit_++;
    --left_;
    return 0;
  }

 private:
  const FatVolume& volume_;
  std::uint32_t cluster_;
  std::uint32_t unit_ = 0;
  std::uint32_t left_ = 0;
  std::uint32_t clusters_ = 0;
  std::uint32_t units_ = 0;
};

// Searches the directory that starts at `cluster` (0: the fixed root) for a directory or a
// file of the name `want`.
std::uint16_t search(const FatVolume& volume, std::uint32_t cluster, const ShortName& want,
                     bool directory, FatFile& found) {
  DirectoryUnits units(volume, cluster);
  for (;;) {
    std::uint32_t unit = 0;
    bool end = false;
    if (const std::uint16_t error = units.next(unit, end); error != 0 || end) {
      return end ? kNoSuchFile : error;
    }
    const UnitRead read = volume.cache().unit(unit);
    if (read.error != 0) {
      return read.error;
    }
    for (std::uint32_t at = 0; at < kUnitBytes; at += kEntryBytes) {
      const char* entry = read.bytes + at;
      const std::uint8_t first = byteAt(entry);
      const std::uint8_t attributes = byteAt(entry + 11);
      if (first == kEndOfDirectory) {
        return kNoSuchFile;
      }
      if (first == kDeleted || (attributes & 0x3F) == kLongName ||
          (attributes & kVolumeLabel) != 0 || ((attributes & kDirectory) != 0) != directory ||
          !sameName(entry, want)) {
        continue;
      }
      // FAT12 and FAT16 have no high half of the cluster number: OS/2 keeps other data there.
      const std::uint32_t high = volume.type() == FatType::kFat32 ? le16(entry + 20) : 0;
      found.firstCluster = high << 16 | le16(entry + 26);
      found.size = directory ? 0 : le32(entry + 28);
      if (!directory && found.size == 0) {
        found.firstCluster = 0;  // nothing to read, whatever the entry says
        return 0;
      }
      return volume.onDisk(found.firstCluster) ? 0 : kMediumDamaged;
    }
  }
}

bool separator(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

std::uint16_t findFile(const FatVolume& volume, std::string_view path, FatFile& found) {
  std::uint32_t directory = volume.type() == FatType::kFat32 ? volume.rootCluster() : 0;
  std::size_t at = 0;
  for (;;) {
    while (at < path.size() && separator(path[at])) {
      ++at;
    }
    std::size_t end = at;
    while (end < path.size() && !separator(path[end])) {
      ++end;
    }
    const std::string_view name(path.data() + at, end - at);
    std::size_t rest = end;
    while (rest < path.size() && separator(path[rest])) {
      ++rest;
    }
    const bool last = rest == path.size();
    ShortName want;
    if (!shortName(name, want)) {
      return kNoSuchFile;
    }
    FatFile entry;
    if (const std::uint16_t error = search(volume, directory, want, !last, entry); error != 0) {
      return error;
    }
    if (last) {
      found = entry;
      return 0;
    }
    directory = entry.firstCluster;
    at = rest;
  }
}

}  // namespace tovrime::biosboot
