/*
 * Picks the path at open; opened_ then routes read, close and explain to it.
 */
#include "biosboot/boot_medium_database.h"

#include "biosboot/medium_error.h"

namespace tovrime::biosboot {

DatabaseResult BootMediumDatabase::open() {
  // Set before the attempt, so that explain() reaches whichever one failed.
  opened_ = &beside_;
  const DatabaseResult result = beside_.open();
  if (!result.failed || result.systemError != kNoSuchFile) {
    return result;
  }
  opened_ = &root_;
  return root_.open();
}

}  // namespace tovrime::biosboot
