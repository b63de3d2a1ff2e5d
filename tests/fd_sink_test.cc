/*
 * Drives the sink and the width query against real descriptors: a pipe, /dev/full and a
 * pseudo-terminal whose size the test sets itself.
 */
#include "linux/fd_sink.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace tovrime {
namespace {

TEST(FdSinkTest, WritesThroughAPipeAndRecordsTheFirstFailure) {
  std::array<int, 2> p{};
  ASSERT_EQ(::pipe(p.data()), 0);
  FdSink sink(p[1]);
  sink.write("Bus: ");
  // An empty write must add no bytes and set no error: the read below gets just the five of "Bus:
  // ".
  sink.write("");
  std::array<char, 16> got{};
  ASSERT_EQ(::read(p[0], got.data(), got.size()), 5);
  EXPECT_EQ(std::string(got.data(), 5), "Bus: ");
  EXPECT_EQ(sink.error(), 0);

  ::close(p[0]);
  // With SIGPIPE at its default, writing to a pipe without a reader would kill the test process
  // before EPIPE could be recorded.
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
  // A terminal that reports 0 columns gets the same 80 as the pipe above.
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

}  // namespace
}  // namespace tovrime
