// Shared helpers of the tests: temporary folders, fixture PCI trees, fakes, child processes.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <optional>
#include "core/break_flag.h"

#include "core/break_flag.h"
#include "core/database.h"
#include "core/error_numbers.h"
#include "core/keys.h"
#include "core/screen.h"
#include "linux/byte_sink.h"
#include "linux/byte_source.h"
#include "linux/diagnostics.h"

namespace tovrime::test {

// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, std::string_view bytes);

// One function of a fixture /sys/bus/pci/devices tree.
struct FixtureFunction {
  std::string name;  // "0000:00:03.0"
  std::string classText = "0x020000\n";
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  int configSize = 64;  // bytes of the config file; -1 leaves it out
};

void makeSysfsTree(const std::filesystem::path& root,
                   const std::vector<FixtureFunction>& functions);

// One function of a fixture /proc/bus/pci tree: its configuration space as a file.
struct ProcFixtureFunction {
  std::string path;  // "00/03.0", "0001:02/1f.7"
  std::uint32_t classCode = 0x020000;
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  int size = 64;  // bytes of the file, what other users than root may read
};

// The tree, with the kernel's "devices" summary file beside the bus directories.
void makeProcTree(const std::filesystem::path& root,
                  const std::vector<ProcFixtureFunction>& functions);

class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { text += bytes; }
  std::string text;
};

class RecordingDiagnostics final : public Diagnostics {
 public:
  void report(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

class FakeBreak final : public BreakFlag {
 public:
  [[nodiscard]] bool pending() const override { return requested; }
  void acknowledge() override {
    requested = false;
    ++acknowledged;
  }
  bool requested = false;
  int acknowledged = 0;
};

// Bytes handed out at most `chunk` at a time; optionally a failure with errno `error` once
// `failAfter` bytes have been read.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::size_t chunk = 1 << 16)
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  MemorySource& failAfter(std::size_t offset, int error) {
    failAt_ = offset;
    error_ = error;
    return *this;
  }
  SourceRead read(std::span<char> into) override;
  std::size_t reads = 0;

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
  std::size_t failAt_ = std::string::npos;
  int error_ = 0;
};

// The database seam over a source of bytes: the open fails with errno `openError` when it is
// set, reads fail as the source's do, and errno goes through the Linux mapping as in the program.
class SourceDatabase final : public Database {
 public:
  explicit SourceDatabase(ByteSource& source, int openError = 0)
      : source_(source), openError_(openError) {}
  DatabaseResult open() override;
  DatabaseResult read(std::span<char> into) override;
  void close() override { ++closes; }
  void explain(DatabaseFailure failure) override { explained.push_back(failure); }
  int closes = 0;
  std::vector<DatabaseFailure> explained;

 private:
  ByteSource& source_;
  int openError_;
};

// A signal that is not the break, caught as the program catches SIGINT (without SA_RESTART), so
// that a blocking call it comes in fails with EINTR. Caught for the object's life.
class InterruptingSignal {
 public:
  InterruptingSignal();
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;
  ~InterruptingSignal();
  // Waits until the thread whose id `tid` holds (once it is not 0) sleeps in a blocking call,
  // then sends it the signal, a few times over 50 ms. False when the thread ended or never
  // slept within ten seconds.
  [[nodiscard]] bool interruptWhenBlocked(const std::atomic<pid_t>& tid) const;

 private:
  int signal_ = SIGUSR1;
  struct sigaction old_ {};
};

// The names a scan found, as strings.
struct Names {
  std::string vendorName;
  std::string deviceName;
  bool operator==(const Names&) const = default;
};

struct ScanResult {
  Names names;
  std::optional<FileError> error;  // the scan ended the run with this report
  bool interrupted = false;
};

// The program's scan, with its memory and its fastest filter, over a database or a source.
ScanResult scanDatabase(Database& database, const VendorKey& vendor, const DeviceKey& device,
                        const BreakFlag* breakFlag = nullptr);
ScanResult scanSource(ByteSource& source, const VendorKey& vendor, const DeviceKey& device,
                      const BreakFlag* breakFlag = nullptr);

struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;   // when it exited
  int termSignal = 0;  // when a signal ended it
};

// A child with standard input from /dev/null and both outputs going to pipes.
struct ChildProcess {
  int pid = -1;
  int out = -1;
  int err = -1;
};
ChildProcess startProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd);
// Collects everything the child writes until both pipes close, then its end.
ProcessResult finishProcess(const ChildProcess& child);

inline ProcessResult runProcess(const std::vector<std::string>& argv,
                                const std::filesystem::path& cwd) {
  return finishProcess(startProcess(argv, cwd));
}

}  // namespace tovrime::test
