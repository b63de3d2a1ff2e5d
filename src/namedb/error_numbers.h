// The numbered error report's numbers for failing database operations.
#pragma once

namespace tovrime {

// "Error e at pgm-ctr: L": where in the program the failing operation sits.
inline constexpr int kOpenLocation = 310;
inline constexpr int kEndTestLocation = 320;
inline constexpr int kLineReadLocation = 330;

inline constexpr int kLineTooLong = 15;  // a line of more than 32750 bytes
inline constexpr int kOutOfMemory = 7;

struct FileError {
  int errorNumber = 0;
  int location = 0;

  bool operator==(const FileError&) const = default;
};

// The error number of a condition the system reports by errno.
int errorNumberForErrno(int error);

}  // namespace tovrime
