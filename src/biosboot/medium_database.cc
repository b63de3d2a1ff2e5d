#include "biosboot/medium_database.h"

#include <cstring>

#include "biosboot/medium_error.h"
#include "biosboot/volume_finder.h"
#include "core/error_numbers.h"

namespace tovrime::biosboot {
namespace {

// One read hands over at most this much, so that a run's length always fits 32 bits.
constexpr std::uint32_t kMostPerRead = 0x40000000;

DatabaseResult failure(std::uint16_t code) {
  return DatabaseResult{.failed = true, .systemError = code};
}

}  // namespace

DatabaseResult MediumDatabase::open() {
  open_ = false;
  if (!cache_.usable()) {
    return failure(kNoMemory);
  }
  std::uint16_t error = mountMedium(cache_, volume_);
  if (error == 0) {
    error = findFile(volume_, path_, file_);
  }
  if (error == 0) {
    error = checkChain();
  }
  if (error != 0) {
    return failure(error);
  }
  position_ = 0;
  cluster_ = file_.firstCluster;
  open_ = true;
  return DatabaseResult{};
}

// The chain must have exactly as many clusters as the size needs: one that ends early leaves
// bytes unread, one that goes on loops or belongs to something else. Walked once, at most as
// many steps as the volume has clusters, so that no read afterwards can meet a loop.
std::uint16_t MediumDatabase::checkChain() const {
  if (file_.size == 0) {
    return 0;
  }
  const std::uint32_t clusters = (file_.size - 1) / volume_.clusterBytes() + 1;
  if (clusters > volume_.clusterCount()) {
    return kMediumDamaged;
  }
  std::uint32_t cluster = file_.firstCluster;
  for (std::uint32_t i = 1;; ++i) {
    const NextCluster next = volume_.next(cluster);
    if (next.error != 0) {
      return next.error;
    }
    if (next.end != (i == clusters)) {
      return kMediumDamaged;
    }
    if (next.end) {
      return 0;
    }
    cluster = next.cluster;
  }
}

DatabaseResult MediumDatabase::read(std::span<char> into) {
  if (!open_) {
    return failure(dos::kInvalidHandle);
  }
  const std::uint32_t left = file_.size - position_;
  std::uint32_t want = left < kMostPerRead ? left : kMostPerRead;
  if (into.size() < want) {
    want = static_cast<std::uint32_t>(into.size());
  }
  const std::uint32_t clusterBytes = volume_.clusterBytes();
  std::uint32_t done = 0;
  while (done < want) {
    const std::uint32_t offset = position_ % clusterBytes;
    const std::uint32_t need = want - done;
    // The run of clusters that lie one after the other on the disk, as far as the bytes go.
    std::uint32_t runBytes = clusterBytes - offset;
    for (std::uint32_t last = cluster_; runBytes < need; ++last) {
      const NextCluster next = volume_.next(last);
      if (next.error != 0 || next.end) {
        return failure(next.end ? kMediumDamaged : next.error);
      }
      if (next.cluster != last + 1) {
        break;
      }
      runBytes += clusterBytes;
    }
    const std::uint32_t wanted = runBytes < need ? runBytes : need;
    std::uint32_t count = wanted;
    const std::uint32_t unit = volume_.clusterUnit(cluster_) + offset / kUnitBytes;
    if (const std::uint16_t error =
            readBytes(unit, offset % kUnitBytes, into.data() + done, count,
                      static_cast<std::uint32_t>(into.size() - done), done == 0);
        error != 0) {
      return failure(error);
    }
    if (count == 0) {
      break;  // the run goes on in a sector that does not fit whole: the next read's
    }
    done += count;
    position_ += count;
    const std::uint32_t end = offset + count;
    cluster_ += (end - 1) / clusterBytes;  // the cluster of the last byte read
    if (end % clusterBytes == 0 && position_ < file_.size) {
      const NextCluster next = volume_.next(cluster_);
      if (next.error != 0 || next.end) {
        return failure(next.end ? kMediumDamaged : next.error);
      }
      cluster_ = next.cluster;
    }
    if (count < wanted) {
      break;
    }
  }
  return DatabaseResult{.size = done};
}

// `count` bytes from byte `offset` of `unit` on, into `into`, which has `room` bytes; `count`
// becomes the bytes read. Whole sectors go straight into it, as many a call as fit; where the
// bytes begin inside a sector (a FAT's clusters need not align with a CD's sectors) the sectors
// are read from its start and moved down. Bytes of a sector that does not fit whole come
// through the cache, but only when nothing else came (`first`): a read that stops at a sector's
// end leaves the next one to begin on a sector, with no sector read twice.
std::uint16_t MediumDatabase::readBytes(std::uint32_t unit, std::uint32_t offset, char* into,
                                        std::uint32_t& count, std::uint32_t room, bool first) {
  const std::uint32_t sectorBytes = cache_.sectorBytes();
  std::uint32_t lba = unit / cache_.unitsPerSector();
  std::uint32_t inSector = unit % cache_.unitsPerSector() * kUnitBytes + offset;
  std::uint32_t left = count;
  count = 0;
  while (left > 0) {
    std::uint32_t whole = (left + inSector) / sectorBytes;
    if (whole > room / sectorBytes) {
      whole = room / sectorBytes;
    }
    std::uint32_t got = 0;
    if (whole > 0) {
      const std::uint16_t error =
          cache_.source().read(lba, std::span<char>(into, std::size_t{whole} * sectorBytes));
      if (error != 0) {
        return error;
      }
      got = whole * sectorBytes - inSector;
      if (inSector != 0) {
        std::memmove(into, into + inSector, got);
      }
      lba += whole;
    } else if (count == 0 && first) {
      const UnitRead sector = cache_.sector(lba);
      if (sector.error != 0) {
        return sector.error;
      }
      got = sectorBytes - inSector < left ? sectorBytes - inSector : left;
      std::memcpy(into, sector.bytes + inSector, got);
      ++lba;
    } else {
      break;
    }
    into += got;
    left -= got;
    count += got;
    room -= got;
    inSector = 0;
  }
  return 0;
}

}  // namespace tovrime::biosboot
