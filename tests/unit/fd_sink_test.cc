#include "linux/fd_sink.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "linux/diagnostics.h"
#include "test_util.h"

namespace tovrime {
namespace {

TEST(FdSinkTest, WritesThroughAPipeAndRecordsTheFirstFailure) {
  std::array<int, 2> p{};
  ASSERT_EQ(::pipe(p.data()), 0);
  FdSink sink(p[1]);
  sink.write("Bus: ");
  sink.write("");
  std::array<char, 16> got{};
  ASSERT_EQ(::read(p[0], got.data(), got.size()), 5);
  EXPECT_EQ(std::string(got.data(), 5), "Bus: ");
  EXPECT_EQ(sink.error(), 0);

  ::close(p[0]);
  const auto old = std::signal(SIGPIPE, SIG_IGN);
  sink.write("lost");
  EXPECT_EQ(sink.error(), EPIPE);
  std::signal(SIGPIPE, old);
  ::close(p[1]);

  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  FdSink fullSink(full);
  fullSink.write("x");
  EXPECT_EQ(fullSink.error(), ENOSPC);
  ::close(full);
}

TEST(FdSinkTest, WidthComesFromTheTerminalOnly) {
  std::array<int, 2> p{};
  ASSERT_EQ(::pipe(p.data()), 0);
  EXPECT_EQ(terminalWidth(p[1]), 80);
  ::close(p[0]);
  ::close(p[1]);

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int tty = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(tty, 0);
  for (const auto& [cols, expected] : {std::pair{40, 40}, {132, 132}, {0, 80}}) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(::ioctl(tty, TIOCSWINSZ, &size), 0);
    EXPECT_EQ(terminalWidth(tty), expected) << cols << " columns";
  }
  ::close(tty);
  ::close(master);
}

// Ctrl+C while a pager holds back the pipe: the program catches SIGINT without SA_RESTART, so
// a write that waits for room fails with EINTR. It is made again and no byte is lost, on
// standard output and on standard error alike.
TEST(FdSinkTest, AWriteASignalCutsShortIsMadeAgain) {
  struct Case {
    const char* name;
    bool onStderr;  // descriptor 2 put onto the pipe for the write
    void (*write)(int pipeFd);
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the report", false, [](int fd) { FdSink(fd).write("Bus:  0  Device:  3 \n"); },
       "Bus:  0  Device:  3 \n"},
      {"a line on standard error", true,
       [](int /*fd*/) { StderrDiagnostics("tovrime").report("cannot open pci.dbn"); },
       "tovrime: cannot open pci.dbn\n"},
  };
  const test::InterruptingSignal signal;
  for (const Case& c : cases) {
    std::array<int, 2> p{};
    ASSERT_EQ(::pipe(p.data()), 0);
    // Filled to the last byte, so that the next write waits.
    ASSERT_EQ(::fcntl(p[1], F_SETFL, O_NONBLOCK), 0);
    std::array<char, 4096> page{};
    std::size_t filled = 0;
    for (ssize_t n = 0; (n = ::write(p[1], page.data(), page.size())) > 0;) {
      filled += static_cast<std::size_t>(n);
    }
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(::fcntl(p[1], F_SETFL, 0), 0);
    const int saved = ::dup(STDERR_FILENO);
    if (c.onStderr) {
      ::dup2(p[1], STDERR_FILENO);
    }
    std::atomic<pid_t> tid = 0;
    std::thread writer([&] {
      tid = ::gettid();
      c.write(p[1]);
    });
    const bool interrupted = signal.interruptWhenBlocked(tid);
    // Room again: the filling goes, then whatever the writer still writes.
    while (filled > 0) {
      const ssize_t n = ::read(p[0], page.data(), std::min(page.size(), filled));
      if (n <= 0) {
        break;
      }
      filled -= static_cast<std::size_t>(n);
    }
    writer.join();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(p[1]);
    std::string got;
    for (ssize_t n = 0; (n = ::read(p[0], page.data(), page.size())) > 0;) {
      got.append(page.data(), static_cast<std::size_t>(n));
    }
    ::close(p[0]);
    EXPECT_TRUE(interrupted) << c.name << ": the write waits for room";
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tovrime
