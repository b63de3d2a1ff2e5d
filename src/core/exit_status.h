// How a run ends, as the calling shell sees it.
#pragma once

namespace tovrime {

enum class ExitStatus : int {
  kSuccess = 0,
  kAdapterReportFailed = 1,  // the adapter is missing, or the search or a read failed
  kDatabaseError = 2,        // the numbered error report of a failing file operation
  kOutputFailed = 3,         // standard output could not be written
  kOutOfMemory = 4,          // the platform had no memory for the run to go on
  kInterrupted = 130,        // Ctrl+C: the shell's own number for an interrupted program
};

}  // namespace tovrime
