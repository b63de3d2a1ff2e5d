// pci.dbn read from the boot medium's FAT through whole sectors, with no DOS: the file found by
// its path, its cluster chain checked end to end on opening, its data read straight into the
// caller's block a run of contiguous clusters at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "biosboot/fat_path.h"
#include "biosboot/fat_volume.h"
#include "biosboot/sector_cache.h"
#include "biosboot/sector_source.h"
#include "core/database.h"

namespace tovrime::biosboot {

class MediumDatabase final : public Database {
 public:
  // `sectorBuffer` (at least 2048 bytes, one CD sector) keeps the sectors read in part: the
  // BPB, the FAT, directories, the file's first and last bytes. `path` as findFile takes it;
  // the buffer and the path's bytes must outlive the database.
  MediumDatabase(SectorSource& source, std::span<char> sectorBuffer, std::string_view path)
      : cache_(source, sectorBuffer), path_(path) {}

  DatabaseResult open() override;
  DatabaseResult read(std::span<char> into) override;
  void close() override { open_ = false; }
  // The BIOS program's screen has room for the numbered report only.
  void explain(DatabaseFailure /*failure*/) override {}

 private:
  [[nodiscard]] std::uint16_t checkChain() const;
  [[nodiscard]] std::uint16_t readBytes(std::uint32_t unit, std::uint32_t offset, char* into,
                                        std::uint32_t& count, std::uint32_t room, bool first);

  SectorCache cache_;
  std::string_view path_;
  FatVolume volume_;
  FatFile file_;
  bool open_ = false;
  std::uint32_t position_ = 0;
  std::uint32_t cluster_ = 0;  // the cluster that holds byte position_ of the file
};

}  // namespace tovrime::biosboot
