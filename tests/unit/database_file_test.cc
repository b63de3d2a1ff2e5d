/*
 * Scans databases through DatabaseFile on a real file system: plain files, links, a directory and
 * FIFOs in a temporary folder. The tests arrange what the folder holds, call scanIn, and compare
 * the names found or the FileError, whose location tells a failed open from a failed read. The
 * FIFO tests need a second thread, because the scan blocks in its open or read until the other
 * side acts.
 */
#include "linux/database_file.h"

#include "core/block_scanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "linux/scan_memory.h"
#include "test_util.h"

namespace tovrime {
namespace {

using test::TempDir;
using test::writeFile;

// Opens the database in dir and scans it for vendor 8086h, device 100Eh.
test::ScanResult scanIn(const TempDir& dir) {
  // The database gets the bare descriptor number, so dirFd has to stay in scope until the scan has
  // returned.
  const Fd dirFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const VendorKey v = buildVendorKey(0x8086);
  test::RecordingDiagnostics log;
  DatabaseFile database(dirFd.get(), {}, log);
  return test::scanDatabase(database, v, buildDeviceKey(v, 0x100E));
}

TEST(DatabaseFileTest, ReadsTheExactNameFirstThenTheFirstCaseVariant) {
  TempDir dir;
  EXPECT_EQ(scanIn(dir).error, (FileError{53, kOpenLocation}));

  // A longer name that merely begins with pci.dbn is no case variant; taking it would give the
  // vendor name "Backup".
  writeFile(dir.path() / "pci.dbn.bak", "v 8086 Backup\r\n");
  writeFile(dir.path() / "Pci.Dbn", "v 8086 Mixed\r\n");
  writeFile(dir.path() / "PCI.DBN", "v 8086 Upper\r\n");
  EXPECT_EQ(scanIn(dir).names.vendorName, "Upper");  // "PCI.DBN" sorts before "Pci.Dbn"

  // The device line has no line end, so this also shows that the file's last line counts without
  // one.
  writeFile(dir.path() / "pci.dbn", "v 8086 Exact\r\nd 8086100e NIC");
  const test::ScanResult exact = scanIn(dir);
  EXPECT_FALSE(exact.error.has_value());
  EXPECT_EQ(exact.names, (test::Names{"Exact", "NIC"}));
}

TEST(DatabaseFileTest, AnExactEntryThatCannotBeReadIsTheOneReported) {
  struct Case {
    const char* name = nullptr;
    void (*make)(const std::filesystem::path&) = nullptr;
    FileError expected;
  };
  // The first three fail in the open, each with its own number. The last one opens and fails at
  // the first read, which is why its location is that of the end test.
  const Case cases[] = {
      {"a dangling link",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("gone", p); },
       {53, kOpenLocation}},
      {"a directory",
       [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       {70, kOpenLocation}},
      {"a link loop",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); },
       {76, kOpenLocation}},
      {"a file whose reads fail",
       [](const std::filesystem::path& p) {
         std::filesystem::create_symlink("/proc/self/mem", p);  // reading at offset 0 gives EIO
       },
       {57, kEndTestLocation}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir.path() / "PCI.DBN", "v 8086 Variant\r\n");  // never used instead
    c.make(dir.path() / "pci.dbn");
    EXPECT_EQ(scanIn(dir).error, c.expected) << c.name;
  }
}

TEST(DatabaseFileTest, ReadsARealFileLargerThanABlock) {
  TempDir dir;
  std::string bytes;
  while (bytes.size() < 3 * kBlockSize) {
    bytes += "d 10ec8139 RTL-8100/8101L/8139 PCI Fast Ethernet Adapter\r\n";
  }
  bytes += "v 8086 Intel Corporation\r\n";
  // The vendor has been found by now, but one byte over the limit in the last line still fails the
  // whole scan.
  bytes += std::string(kMaxLineLength + 1, 'x');
  writeFile(dir.path() / "pci.dbn", bytes);
  EXPECT_EQ(scanIn(dir).error, (FileError{kLineTooLong, kLineReadLocation}));

  // One byte less makes the last line exactly kMaxLineLength long, which is still accepted: the
  // limit is inclusive.
  bytes.resize(bytes.size() - 1);
  writeFile(dir.path() / "pci.dbn", bytes);
  const test::ScanResult o = scanIn(dir);
  EXPECT_FALSE(o.error.has_value());
  EXPECT_EQ(o.names.vendorName, "Intel Corporation");
}

TEST(DatabaseFileTest, AFifoIsReadFromItsLateWriterUntilItCloses) {
  TempDir dir;
  const auto fifo = dir.path() / "pci.dbn";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writer comes after the scan has started, and writes in two parts, with a pause between.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    // The first part stops inside the device key, between 8086 and 100e, so the name is found only
    // if the scan joins a line that comes in two reads.
    const std::string first = "v 8086 Intel Corporation\r\nd 8086";
    const std::string rest = "100e 82540EM Gigabit Ethernet Controller\r\n";
    EXPECT_EQ(::write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(fd);
  });
  const test::ScanResult o = scanIn(dir);
  writer.join();
  EXPECT_FALSE(o.error.has_value());
  EXPECT_EQ(o.names, (test::Names{"Intel Corporation", "82540EM Gigabit Ethernet Controller"}));
}

// A signal that is not the break, coming while the open waits for the FIFO's writer or a read
// waits for its next bytes, is no failure: the scan asks again and reads every name.
TEST(DatabaseFileTest, AWaitASignalCutsShortIsAskedAgain) {
  TempDir dir;
  const auto fifo = dir.path() / "pci.dbn";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const test::InterruptingSignal signal;
  // The scan thread publishes its kernel thread id here, so that the signal can be aimed at that
  // thread and not at the one running the test.
  std::atomic<pid_t> tid = 0;
  test::ScanResult o;
  std::thread scan([&] {
    tid = ::gettid();
    o = scanIn(dir);
  });
  EXPECT_TRUE(signal.interruptWhenBlocked(tid)) << "the open waits for a writer";
  // Read and write: the scan's open goes through, and nothing here waits on the scan.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string first = "v 8086 Intel Corporation\r\nd 8086";
  const std::string rest = "100e 82540EM Gigabit Ethernet Controller\r\n";
  EXPECT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  EXPECT_TRUE(signal.interruptWhenBlocked(tid)) << "the read waits for the rest";
  EXPECT_EQ(::write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(writer);
  scan.join();
  // The scan thread fills o without a lock; it may be read only after the join.
  EXPECT_FALSE(o.error.has_value());
  EXPECT_FALSE(o.interrupted);
  EXPECT_EQ(o.names, (test::Names{"Intel Corporation", "82540EM Gigabit Ethernet Controller"}));
}

}  // namespace
}  // namespace tovrime
