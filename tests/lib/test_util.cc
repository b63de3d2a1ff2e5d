/*
 * Gives tests their surroundings: temporary folders, fixture PCI trees, sources of bytes held in
 * memory, a signal that cuts blocking calls short, and child processes. scanSource wraps its
 * source in a SourceDatabase and passes it to scanDatabase, which runs the program's scan and
 * turns the outcome into plain strings, an error or an interruption. startProcess hands its caller
 * a pid and two open pipe ends; finishProcess drains and closes them and reaps the child, so it is
 * called once per child.
 */
#include "test_util.h"

#include "core/scan.h"
#include "linux/scan_memory.h"
#include "linux/simd_filter.h"
#include "linux/system_error.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tovrime::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovrime-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable string, and path_ can be
  // taken only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

void makeSysfsTree(const std::filesystem::path& root,
                   const std::vector<FixtureFunction>& functions) {
  std::filesystem::create_directories(root);
  for (const FixtureFunction& f : functions) {
    const auto dir = root / f.name;
    std::filesystem::create_directories(dir);
    writeFile(dir / "class", f.classText);
    if (f.configSize >= 0) {
      std::string config(256, '\0');
      // PCI stores both IDs low byte first: vendor 0x1AF4 becomes F4 at offset 0 and 1A at offset
      // 1.
      config[0] = static_cast<char>(f.vendorId & 0xFF);
      config[1] = static_cast<char>(f.vendorId >> 8);
      config[2] = static_cast<char>(f.deviceId & 0xFF);
      config[3] = static_cast<char>(f.deviceId >> 8);
      // substr stops at the end of config, so a configSize above 256 still gives 256 bytes, and 0
      // gives an empty file.
      writeFile(dir / "config", std::string_view(config).substr(0, f.configSize));
    }
  }
}

void makeProcTree(const std::filesystem::path& root,
                  const std::vector<ProcFixtureFunction>& functions) {
  std::filesystem::create_directories(root);
  // This line is fixed and does not follow from the functions passed in.
  writeFile(root / "devices", "0018\t1af41041\t0\n");
  for (const ProcFixtureFunction& f : functions) {
    const auto path = root / f.path;
    // f.path includes its bus directory, as in "00/03.0", which has to exist before the file can
    // be written.
    std::filesystem::create_directories(path.parent_path());
    std::string config(256, '\0');
    config[0] = static_cast<char>(f.vendorId & 0xFF);
    config[1] = static_cast<char>(f.vendorId >> 8);
    config[2] = static_cast<char>(f.deviceId & 0xFF);
    config[3] = static_cast<char>(f.deviceId >> 8);
    // The class code takes three bytes from offset 9, lowest first: 0x020000 gives 00, 00, 02.
    config[9] = static_cast<char>(f.classCode & 0xFF);
    config[10] = static_cast<char>((f.classCode >> 8) & 0xFF);
    config[11] = static_cast<char>(f.classCode >> 16);
    writeFile(path, std::string_view(config).substr(0, static_cast<std::size_t>(f.size)));
  }
}

SourceRead MemorySource::read(std::span<char> into) {
  ++reads;
  // pos_ stays put on a failure, so later reads fail the same way. Without failAfter, failAt_ is
  // npos and this is never reached.
  if (pos_ >= failAt_) {
    return {0, error_};
  }
  // The smallest limit wins. With 10 bytes, a chunk of 4 and failAfter(6), a large buffer gets 4
  // bytes, then 2, then the error. Once the bytes run out, n is 0 with error 0, which is the end
  // of the data.
  std::size_t n = std::min({into.size(), chunk_, bytes_.size() - pos_});
  if (failAt_ != std::string::npos) {
    n = std::min(n, failAt_ - pos_);
  }
  std::copy_n(bytes_.data() + pos_, n, into.data());
  pos_ += n;
  return {n, 0};
}

DatabaseResult SourceDatabase::open() {
  DatabaseResult result;
  if (openError_ == EINTR) {
    // An interruption happens once: the next open succeeds. Other errors stay set and fail each
    // open.
    openError_ = 0;
    result.interrupted = true;
  } else if (openError_ != 0) {
    result.failed = true;
    result.systemError = systemErrorForErrno(openError_);
  }
  return result;
}

DatabaseResult SourceDatabase::read(std::span<char> into) {
  const SourceRead r = source_.read(into);
  DatabaseResult result;
  result.size = r.size;
  // EINTR is passed on as an interruption and not as a failure, so it carries no systemError.
  if (r.error == EINTR) {
    result.interrupted = true;
  } else if (r.error != 0) {
    result.failed = true;
    result.systemError = systemErrorForErrno(r.error);
  }
  return result;
}

namespace {

// It does nothing, but it has to be a real handler: an ignored signal would not make a blocking
// call return EINTR.
extern "C" void ignoreSignal(int /*signal*/) {}

// The scheduler's state of a thread of this process ('S': asleep in a call that a signal cuts
// short), or 0 once the thread has ended.
char threadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The state is two places after the last ')': in "7 (a) b) S 1" the search from the end skips
  // the one inside the name. If the file cannot be opened, text stays empty and the result is 0.
  const std::size_t name = text.rfind(')');  // the command name may hold any byte
  return name != std::string::npos && name + 2 < text.size() ? text[name + 2] : '\0';
}

}  // namespace

InterruptingSignal::InterruptingSignal() {
  struct sigaction action {};
  action.sa_handler = ignoreSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(signal_, &action, &old_);
}

InterruptingSignal::~InterruptingSignal() {
  ::sigaction(signal_, &old_, nullptr);
}

bool InterruptingSignal::interruptWhenBlocked(const std::atomic<pid_t>& tid) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    // Loaded anew in each round, since the thread may publish its id after the wait has begun.
    const pid_t id = tid.load();
    if (id != 0) {
      const char state = threadState(id);
      if (state == '\0') {
        return false;
      }
      if (state == 'S') {
        // Asleep, though perhaps briefly on a lock on the way: the signal again each
        // millisecond for a while, so that one comes in the call the thread waits in.
        bool sent = false;
        // tgkill aims at this one thread, where kill could deliver to another. It fails once the
        // thread is gone, which ends the loop early; the result is then true only if an earlier
        // signal was sent.
        for (int i = 0; i < 50 && ::tgkill(::getpid(), id, signal_) == 0; ++i) {
          sent = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return sent;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

namespace {

// Stands in when the caller passes no flag, because the scan takes a reference and not a pointer.
class NoBreak final : public BreakFlag {
 public:
  [[nodiscard]] bool pending() const override { return false; }
  void acknowledge() override {}
};

std::string textOf(const TextStore& store) {
  std::string text(store.size(), '\0');
  store.copyOut(0, std::span<char>(text.data(), text.size()));
  return text;
}

}  // namespace

ScanResult scanDatabase(Database& database, const VendorKey& vendor, const DeviceKey& device,
                        const BreakFlag* breakFlag) {
  NoBreak noBreak;
  HeapScanMemory memory;
  const ScanOutcome o =
      tovrime::scanDatabase(database, memory, vendor, device,
                            breakFlag != nullptr ? *breakFlag : noBreak, fastestCandidateFinder());
  ScanResult result;
  result.interrupted = o.interrupted;
  // A failure is looked at first, and the names are read only after a scan that neither failed nor
  // was interrupted. Otherwise result.names stays two empty strings.
  if (o.failed) {
    result.error = o.error;
  } else if (!o.interrupted) {
    result.names = Names{textOf(*o.names.vendorName), textOf(*o.names.deviceName)};
  }
  return result;
}

ScanResult scanSource(ByteSource& source, const VendorKey& vendor, const DeviceKey& device,
                      const BreakFlag* breakFlag) {
  // This database ends with the call, so a test that wants to look at closes or explained must
  // make its own and call scanDatabase.
  SourceDatabase database(source);
  return scanDatabase(database, vendor, device, breakFlag);
}

ChildProcess startProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
  std::array<int, 2> outPipe{};
  std::array<int, 2> errPipe{};
  // O_CLOEXEC closes these descriptors at the exec. The copies dup2 makes on 0, 1 and 2 do not
  // inherit the flag, so the new program keeps just those. A write end left open in some other
  // child would delay the end of file finishProcess waits for.
  if (::pipe2(outPipe.data(), O_CLOEXEC) != 0 || ::pipe2(errPipe.data(), O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    // Exit code 126 tells a bad cwd from 127, a program that could not be started. _exit leaves
    // the parent's buffered output and exit handlers, copied by the fork, alone.
    if (::chdir(cwd.c_str()) != 0) {
      ::_exit(126);
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    // execvp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  return {pid, outPipe[0], errPipe[0]};
}

ProcessResult finishProcess(const ChildProcess& child) {
  ProcessResult result;
  // Both pipes are watched together: reading one to its end first could leave the child blocked on
  // the other once that pipe is full.
  std::array<pollfd, 2> fds{pollfd{child.out, POLLIN, 0}, pollfd{child.err, POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    ::poll(fds.data(), fds.size(), -1);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // poll skips negative descriptors, which is how a closed pipe drops out. Any event counts,
      // not just POLLIN, because a hang-up without data must still reach the read that returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      std::array<char, 4096> buffer{};
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buffer.data(), static_cast<std::size_t>(n));
    }
  }
  // The wait comes after the draining, since a child stuck on a full pipe would never exit.
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.termSignal = WTERMSIG(status);
  }
  return result;
}

}  // namespace tovrime::test
