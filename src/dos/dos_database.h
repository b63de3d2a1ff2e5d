// PCI.DBN, read-only, through DOS's handle calls (int 21h 3Dh, 3Fh, 3Eh): the one in the current
// directory, or when it has none, from DOS 3 on, the one beside TOVRIME.EXE.
#pragma once

#include <cstdint>

#include "core/database.h"

namespace tovrime::dos {

class DosDatabase final : public Database {
 public:
  DosDatabase(std::uint8_t dosMajor, std::uint16_t psp) : dosMajor_(dosMajor), psp_(psp) {}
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
  [[nodiscard]] DatabaseResult openNamed(const char* name);

  std::uint8_t dosMajor_;
  std::uint16_t psp_;
  std::uint16_t handle_ = 0;
  bool open_ = false;
};

}  // namespace tovrime::dos
