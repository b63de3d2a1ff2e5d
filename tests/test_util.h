// Shared helpers of the tests: temporary folders, fixture PCI trees, fakes, child processes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "report/break_flag.h"
#include "report/byte_sink.h"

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

void makeSysfsTree(const std::filesystem::path& root, const std::vector<FixtureFunction>& functions);

class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { text += bytes; }
  std::string text;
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

struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;    // when it exited
  int termSignal = 0;   // when a signal ended it
};

// Runs argv in cwd with standard input from /dev/null and both outputs captured.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd);

}  // namespace tovrime::test
