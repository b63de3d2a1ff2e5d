// Descriptors 0, 1 and 2 held open, so that no file a program opens can take their numbers.
#pragma once

namespace tovrime {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. A program started with
// stderr closed would otherwise get a file it creates as descriptor 2, and every warning it
// prints would land in that file. False when /dev/null cannot be opened.
bool holdStandardStreamsOpen();

}  // namespace tovrime
