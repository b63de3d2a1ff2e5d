// A FAT12, FAT16 or FAT32 volume on the medium: its BPB checked, its clusters and its table.
#pragma once

#include <cstdint>

#include "biosboot/sector_cache.h"

namespace tovrime::biosboot {

enum class FatType : std::uint8_t { kFat12, kFat16, kFat32 };

// What the table says follows a cluster.
struct NextCluster {
  std::uint32_t cluster = 0;  // the next one, when neither `end` nor `error`
  bool end = false;           // the chain's last cluster
  std::uint16_t error = 0;    // the table could not be read, or says what no chain may say
};

class FatVolume {
 public:
  // Reads and checks the BPB of the volume whose sector 0 is at `startUnit` (512-byte units
  // from the medium's start). 0, kMediumDamaged, or the failed read's code.
  [[nodiscard]] std::uint16_t mount(SectorCache& cache, std::uint32_t startUnit);

  [[nodiscard]] FatType type() const { return type_; }
  // Clusters 2 to clusterCount() + 1 are on the disk.
  [[nodiscard]] std::uint32_t clusterCount() const { return clusterCount_; }
  [[nodiscard]] std::uint32_t unitsPerCluster() const { return unitsPerCluster_; }
  [[nodiscard]] std::uint32_t clusterBytes() const { return unitsPerCluster_ * kUnitBytes; }
  [[nodiscard]] bool onDisk(std::uint32_t cluster) const {
    return cluster >= 2 && cluster - 2 < clusterCount_;
  }
  // The first unit of a cluster that is on the disk.
  [[nodiscard]] std::uint32_t clusterUnit(std::uint32_t cluster) const {
    return dataUnit_ + (cluster - 2) * unitsPerCluster_;
  }
  // FAT12 and FAT16: the fixed root directory's first unit and its length in units.
  [[nodiscard]] std::uint32_t rootUnit() const { return rootUnit_; }
  [[nodiscard]] std::uint32_t rootUnits() const { return rootUnits_; }
  // FAT32: the root directory's first cluster.
  [[nodiscard]] std::uint32_t rootCluster() const { return rootCluster_; }

  // The table's entry for `cluster`, which must be on the disk: a free or bad cluster, or a
  // number off the disk, is kMediumDamaged.
  [[nodiscard]] NextCluster next(std::uint32_t cluster) const;

  [[nodiscard]] SectorCache& cache() const { return *cache_; }

 private:
  [[nodiscard]] std::uint16_t entryByte(std::uint32_t offset, std::uint8_t& byte) const;

  SectorCache* cache_ = nullptr;
  FatType type_ = FatType::kFat12;
  std::uint32_t fatUnit_ = 0;
  std::uint32_t rootUnit_ = 0;
  std::uint32_t rootUnits_ = 0;
  std::uint32_t rootCluster_ = 0;
  std::uint32_t dataUnit_ = 0;
  std::uint32_t unitsPerCluster_ = 0;
  std::uint32_t clusterCount_ = 0;
};

}  // namespace tovrime::biosboot
