// tovrime-mkdb: makes tovrime's pci.dbn from the PCI ID repository's pci.ids.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linux/database_file.h"
#include "linux/fd_sink.h"
#include "linux/standard_streams.h"
#include "linux/start_headroom.h"
#include "mkdb/convert.h"
#include "mkdb/replacing_file.h"
#include "mkdb/stop_signals.h"

// Where Debian's pci.ids package puts the list, then where hwdata does; the build may name others.
#ifndef TOVRIME_PCI_IDS_FIRST
#define TOVRIME_PCI_IDS_FIRST "/usr/share/misc/pci.ids"
#endif
#ifndef TOVRIME_PCI_IDS_SECOND
#define TOVRIME_PCI_IDS_SECOND "/usr/share/hwdata/pci.ids"
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: tovrime-mkdb [-o FILE] [PCI.IDS]\n"
    "Makes tovrime's name database pci.dbn from the PCI ID repository's pci.ids.\n"
    "\n"
    "  -o, --output FILE  write the database to FILE (replaced whole, never half written);\n"
    "                     without it the database goes to standard output\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "PCI.IDS defaults to " TOVRIME_PCI_IDS_FIRST ", else " TOVRIME_PCI_IDS_SECOND
    ".\n"
    "A summary of what was written goes to standard error.\n";

constexpr const char* kDefaultInputs[] = {TOVRIME_PCI_IDS_FIRST, TOVRIME_PCI_IDS_SECOND};

// More than the runtime's emergency exception memory, and taken from the heap as that is (below
// malloc's threshold for a mapping of its own).
int fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "tovrime-mkdb: %s\n", message.c_str());
  return status;
}

// Status 2 marks a command line that could not be understood, where fail() gives 1 by default.
int usageError(const std::string& message) {
  std::fprintf(stderr, "tovrime-mkdb: %s\nTry 'tovrime-mkdb --help'.\n", message.c_str());
  return 2;
}

std::string errorText(int error) {
  return std::strerror(error);
}

// Reads the command line before touching a file, and opens the input before creating the temporary
// file, so an early failure leaves nothing behind. The temporary file is committed only after the
// stop, read and write checks have passed; an earlier return removes it through the destructor of
// `file`.
int run(int argc, char** argv) {
  using namespace tovrime;
  // Ctrl+C, kill or a closed terminal while the input is read: the temporary file goes first.
  const mkdb::StopSignals stop;
  std::optional<std::string> output;
  std::vector<std::string> inputs;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" is an input name, standing for standard input; after "--" a name may begin with a
    // dash.
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      inputs.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("tovrime-mkdb %s\n", TOVRIME_VERSION);
      return 0;
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 == argc) {
        return usageError("option '" + std::string(arg) + "' needs a file name");
      }
      // Takes the next argument whatever it looks like: "-o --help" writes to a file named
      // "--help". A later -o replaces an earlier one.
      output = argv[++i];
    } else if (arg.starts_with("--output=")) {
      // 9 is the length of "--output="; nothing after it gives an empty name, refused below.
      output = std::string(arg.substr(9));
    } else if (arg.starts_with("-o")) {
      // A bare "-o" was matched above, so at least one character follows: "-odb" gives "db".
      output = std::string(arg.substr(2));
    } else {
      return usageError("unknown option '" + std::string(arg) + "'");
    }
  }
  if (inputs.size() > 1) {
    return usageError("one pci.ids at a time");
  }
  if (output && output->empty()) {
    return usageError("the output file name is empty");
  }

  std::string inputPath;
  if (!inputs.empty()) {
    inputPath = inputs.front();
  } else {
    for (const char* candidate : kDefaultInputs) {
      if (::access(candidate, F_OK) == 0) {
        inputPath = candidate;
        break;
      }
    }
    if (inputPath.empty()) {
      return fail(std::string("no pci.ids at ") + kDefaultInputs[0] + " or " + kDefaultInputs[1] +
                  "; install Debian's pci.ids package or name the file");
    }
  }
  // Descriptor 0 is duplicated so that inputFd has one of its own. A file really named "-" can be
  // given as "./-".
  Fd inputFd(inputPath == "-" ? ::dup(STDIN_FILENO)
                              : ::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!inputFd.valid()) {
    return fail("cannot open " + inputPath + ": " + errorText(errno));
  }
  FileSource input(std::move(inputFd));

  std::optional<mkdb::ReplacingFile> file;
  if (output) {
    file.emplace(*output);
    if (file->error() != 0) {
      return fail("cannot create a file beside " + *output + ": " + errorText(file->error()));
    }
  }
  FdSink sink(file ? file->fd() : STDOUT_FILENO);
  const mkdb::ConvertResult result = mkdb::convertPciIds(
      input, sink,
      [&](std::size_t line, std::string_view reason) {
        std::fprintf(stderr, "tovrime-mkdb: %s:%zu: %.*s; line skipped\n", inputPath.c_str(), line,
                     static_cast<int>(reason.size()), reason.data());
      },
      &stop);
  // pending() is asked again for a signal that came after the conversion last looked. endBySignal
  // does not return, so no destructor would run: the file must be reset first.
  if (result.stopped || stop.pending()) {
    file.reset();  // removes the temporary file; the old database stays as it was
    mkdb::endBySignal(stop.signal());
  }
  if (result.readError != 0) {
    return fail("cannot read " + inputPath + ": " + errorText(result.readError));
  }
  const std::string where = output ? *output : std::string("standard output");
  // Write errors are looked at only here, after the conversion, and must be ruled out before
  // commit() puts the file in place.
  if (sink.error() != 0) {
    return fail("cannot write " + where + ": " + errorText(sink.error()));
  }
  if (file) {
    if (const int error = file->commit(); error != 0) {
      return fail("cannot write " + where + ": " + errorText(error));
    }
  }
  // Standard error, because standard output may be carrying the database.
  std::fprintf(stderr, "tovrime-mkdb: %s\n", mkdb::summary(result.stats).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before any file is opened: a new descriptor takes the lowest free number, and a file
  // that got 2 would receive the error messages.
  if (!tovrime::holdStandardStreamsOpen()) {
    return 1;  // not even /dev/null: nowhere safe to say so
  }
  // A run with too little memory to throw bad_alloc ends here, before it makes any file.
  if (!tovrime::haveStartHeadroom()) {
    std::fputs("tovrime-mkdb: out of memory\n", stderr);
    return 1;
  }
  // Without a handler the stack might not be unwound, and the temporary file would stay.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // The temporary file went with the unwinding; nothing here may allocate.
    std::fputs("tovrime-mkdb: out of memory\n", stderr);
    return 1;
  }
}
