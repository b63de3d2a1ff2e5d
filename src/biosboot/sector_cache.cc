#include "biosboot/sector_cache.h"

namespace tovrime::biosboot {

SectorCache::SectorCache(SectorSource& source, std::span<char> buffer)
    : source_(source), buffer_(buffer), sectorBytes_(source.sectorSize()) {
  if (sectorBytes_ == 0 || sectorBytes_ % kUnitBytes != 0) {
    return;
  }
  const auto fit = static_cast<std::uint32_t>(buffer.size() / sectorBytes_);
  slots_ = fit < kMostSlots ? fit : kMostSlots;
}

UnitRead SectorCache::sector(std::uint32_t lba) {
  // The counter of uses only grows; were it to wrap, every slot is simply read again.
  if (++uses_ == 0) {
    for (std::uint32_t& use : lastUse_) {
      use = 0;
    }
    uses_ = 1;
  }
  std::uint32_t oldest = 0;
  for (std::uint32_t i = 0; i < slots_; ++i) {
    if (lastUse_[i] != 0 && lba_[i] == lba) {
      lastUse_[i] = uses_;
      return UnitRead{.bytes = buffer_.data() + std::size_t{i} * sectorBytes_};
    }
    if (lastUse_[i] < lastUse_[oldest]) {
      oldest = i;
    }
  }
  char* into = buffer_.data() + std::size_t{oldest} * sectorBytes_;
  // A slot whose read failed holds bytes that were not read: it is marked empty first.
  lastUse_[oldest] = 0;
  const std::uint16_t error = source_.read(lba, std::span<char>(into, sectorBytes_));
  if (error != 0) {
    return UnitRead{.error = error};
  }
  lba_[oldest] = lba;
  lastUse_[oldest] = uses_;
  return UnitRead{.bytes = into};
}

UnitRead SectorCache::unit(std::uint32_t unit) {
  const std::uint32_t per = unitsPerSector();
  UnitRead read = sector(unit / per);
  if (read.bytes != nullptr) {
    read.bytes += std::size_t{unit % per} * kUnitBytes;
  }
  return read;
}

}  // namespace tovrime::biosboot
