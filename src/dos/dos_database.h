// PCI.DBN in the current directory, read-only, through DOS's handle calls (int 21h 3Dh, 3Fh,
// 3Eh).
#pragma once

#include <cstdint>

#include "core/database.h"

namespace tovrime::dos {

class DosDatabase final : public Database {
 public:
  explicit DosDatabase(std::uint8_t dosMajor) : dosMajor_(dosMajor) {}
  DosDatabase(const DosDatabase&) = delete;
  DosDatabase& operator=(const DosDatabase&) = delete;
  ~DosDatabase() { close(); }

  DatabaseResult open() override;
  DatabaseResult read(std::span<char> into) override;
  void close() override;
  // DOS has no place for a second message: the numbered report says it all.
  void explain(DatabaseFailure /*failure*/) override {}

 private:
  [[nodiscard]] DatabaseResult failure(std::uint16_t callCode) const;

  std::uint8_t dosMajor_;
  std::uint16_t handle_ = 0;
  bool open_ = false;
};

}  // namespace tovrime::dos
