#include "biosboot/medium_database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/memory_database.h"
#include "core/scan.h"
#include "test_util.h"

namespace tovrime::biosboot {
namespace {

// A disk image as the BIOS would hand it over: whole sectors by LBA. Every read is recorded;
// reads that touch the sectors [failFrom, failTo) fail with failCode, as int 13h's would after
// its retries, and so do reads past the image's end (sector not found).
class ImageSource final : public SectorSource {
 public:
  ImageSource(std::vector<char> image, std::uint16_t sectorBytes)
      : image_(std::move(image)), sectorBytes_(sectorBytes) {}

  [[nodiscard]] std::uint16_t sectorSize() const override { return sectorBytes_; }
  [[nodiscard]] std::uint16_t read(std::uint32_t lba, std::span<char> into) override {
    EXPECT_EQ(into.size() % sectorBytes_, 0U) << "a read of part of a sector";
    const auto sectors = static_cast<std::uint32_t>(into.size() / sectorBytes_);
    reads.push_back({lba, sectors});
    if (lba < failTo && lba + sectors > failFrom) {
      return failCode;
    }
    if ((std::uint64_t{lba} + sectors) * sectorBytes_ > image_.size()) {
      return 27;
    }
    std::memcpy(into.data(), image_.data() + std::uint64_t{lba} * sectorBytes_, into.size());
    return 0;
  }

  struct Read {
    std::uint32_t lba;
    std::uint32_t sectors;
  };
  std::vector<Read> reads;
  std::uint32_t failFrom = 0;
  std::uint32_t failTo = 0;
  std::uint16_t failCode = 0;

 private:
  std::vector<char> image_;
  std::uint16_t sectorBytes_;
};

// pci.dbn as the scan meets it: many lines, each of its own bytes, so that a cluster read from
// the wrong place shows, and the entries looked for near the end.
std::string sampleDatabase(std::size_t bytes) {
  std::string dbn = "v 10ec Realtek\r\n";
  for (int line = 0; dbn.size() < bytes; ++line) {
    dbn += "d 10ec" + std::to_string(10000 + line % 50000) + " Controller " + std::to_string(line) +
           "\r\n";
  }
  return dbn + "v 8086 Intel\r\nd 8086100e 82540EM Gigabit\r\n";
}

// Runs `script` in bash in a fresh folder that holds `dbn` as pci.dbn, and gives the bytes of
// the image `img` it leaves there.
std::vector<char> makeImage(const std::string& script, const std::string& dbn) {
  test::TempDir dir;
  test::writeFile(dir.path() / "pci.dbn", dbn);
  // mtools checks a disk's geometry against its size; these images need not have one.
  const test::ProcessResult made = test::runProcess(
      {"bash", "-euo", "pipefail", "-c", "export MTOOLS_SKIP_CHECK=1\n" + script}, dir.path());
  EXPECT_EQ(made.exitCode, 0) << script << "\n" << made.err;
  std::string bytes;
  std::ifstream in(dir.path() / "img", std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return {bytes.begin(), bytes.end()};
}

// What reading the whole file a block at a time gave: its bytes, and the failure that ended it.
struct Reading {
  DatabaseResult open;
  DatabaseResult failure;
  std::string bytes;
};

Reading readAll(Database& database, std::size_t block) {
  Reading got;
  got.open = database.open();
  if (got.open.failed) {
    return got;
  }
  std::vector<char> into(block);
  for (;;) {
    const DatabaseResult read = database.read(into);
    if (read.failed) {
      got.failure = read;
      break;
    }
    if (read.size == 0) {
      break;
    }
    got.bytes.append(into.data(), read.size);
  }
  database.close();
  return got;
}

// The 1.44 MB floppy; a FAT16 and a FAT32 file system, their clusters one sector each so that
// directories run over several; an MBR stick; the hybrid ISO, as scripts/boot-image makes it.
const char kFloppy[] = "mformat -C -i img -f 1440 ::\n";
const std::string kFloppyDbn = std::string(kFloppy) + "mcopy -i img pci.dbn ::/PCI.DBN\n";
// pci.dbn written over the gap that deleting B.BIN left, and on behind C.BIN: two runs.
const std::string kFragmentedFloppy =
    std::string(kFloppy) +
    "head -c 20000 pci.dbn >a\nfor f in A B C; do mcopy -i img a ::/$f.BIN; done\n"
    "mdel -i img ::/B.BIN\nmcopy -i img pci.dbn ::/PCI.DBN\n";
const char kFat16[] = "truncate -s 32M img; mkfs.fat -F 16 -s 1 img >/dev/null\n";
const char kFat32[] = "truncate -s 64M img; mkfs.fat -F 32 -s 1 img >/dev/null\n";
// Long names, two entries each and a short one: a directory of them runs over many clusters.
const char kManyFiles[] =
    "for i in $(seq 40); do echo $i >f; mcopy -i img f \"::$DIR/some long name $i.txt\"; done\n";
const char kEfiBoot[] = "mmd -i img ::/EFI ::/EFI/BOOT\nmcopy -i img pci.dbn ::/EFI/BOOT/pci.dbn\n";
// The FAT image as scripts/boot-image writes it, and the ISO around it: the EFI entry for the
// appended EFh partition, after a BIOS entry (the default entry, all SeaBIOS reads) or alone.
std::string isoScript(bool biosEntry) {
  return std::string(
             "truncate -s 4M fat.img\n"
             "mformat -i fat.img -T 8192 -h 64 -s 32 -v TOVRIME ::\n"
             "mmd -i fat.img ::/EFI ::/EFI/BOOT\nmcopy -i fat.img pci.dbn ::/EFI/BOOT/pci.dbn\n"
             "mkdir tree; head -c 2048 /dev/zero >tree/boot.bin\n"
             "xorriso -as mkisofs -quiet -o img -V TOVRIME -r -J ") +
         (biosEntry ? "-b boot.bin -no-emul-boot -boot-load-size 4 -eltorito-alt-boot " : "") +
         "-append_partition 2 0xef fat.img "
         "-e --interval:appended_partition_2:all:: -no-emul-boot tree 2>/dev/null\n";
}
const std::string kIso = isoScript(true);
// An MBR stick of two FAT partitions: the first holds another pci.dbn than the second.
std::string mbrStick(const std::string& firstType, const std::string& secondType) {
  return "truncate -s 24M img\nsfdisk --quiet --no-reread --no-tell-kernel img <<EOF\n"
         "label: dos\nstart=2048, size=20480, type=" +
         firstType + "\nstart=22528, type=" + secondType +
         "\nEOF\n"
         "mkfs.fat -F 16 --offset 2048 img 10240 >/dev/null\n"
         "mkfs.fat -F 12 --offset 22528 img 1024 >/dev/null\n"
         "echo decoy >decoy; mmd -i img@@1M ::/EFI ::/EFI/BOOT\n"
         "mcopy -i img@@1M decoy ::/EFI/BOOT/pci.dbn\n"
         "mmd -i img@@11M ::/EFI ::/EFI/BOOT\nmcopy -i img@@11M pci.dbn ::/EFI/BOOT/pci.dbn\n";
}

// The stick's and the CD's path, as DOS and UEFI write it.
const char kEfiPath[] = R"(\EFI\BOOT\pci.dbn)";

struct MediumCase {
  const char* what;
  std::string script;
  std::uint16_t sectorBytes;
  const char* path;
  std::string dbn;
};

std::vector<MediumCase> mediumCases() {
  const std::string dbn = sampleDatabase(std::size_t{300} * 1024);
  const std::string dir = "DIR=/EFI/BOOT\n";
  return {
      {"floppy", kFloppyDbn, 512, "\\PCI.DBN", dbn},
      {"floppy, pci.dbn written over the gap another file left", kFragmentedFloppy, 512, "pci.dbn",
       dbn},
      {"floppy, a file of 0 bytes", kFloppyDbn, 512, "PCI.DBN", ""},
      {"FAT16, a subdirectory over many clusters",
       std::string(kFat16) + "mmd -i img ::/EFI ::/EFI/BOOT\n" + dir + kManyFiles +
           "mcopy -i img pci.dbn ::/EFI/BOOT/pci.dbn\n",
       512, kEfiPath, dbn},
      {"FAT32, the root directory over many clusters",
       std::string(kFat32) + "DIR=\n" + kManyFiles + kEfiBoot, 512, "EFI/BOOT/PCI.DBN", dbn},
      {"a stick without partitions, its FAT of 4096-byte sectors",
       "truncate -s 8M img; mkfs.fat -S 4096 img >/dev/null; mcopy -i img pci.dbn ::/PCI.DBN\n",
       512, "PCI.DBN", dbn},
      {"MBR stick: the EFh partition before an earlier FAT one", mbrStick("c", "ef"), 512, kEfiPath,
       dbn},
      {"MBR stick: the first FAT partition when there is no EFh", mbrStick("e", "b"), 512, kEfiPath,
       "decoy\n"},
      {"hybrid ISO as a CD", kIso, 2048, kEfiPath, dbn},
      {"hybrid ISO written to a stick", kIso, 512, kEfiPath, dbn},
      {"CD whose only entry is the EFI one", isoScript(false), 2048, kEfiPath, dbn},
  };
}

// The file's bytes, whatever the block the caller reads in, and the names the scan finds
// through the medium are those it finds in the same bytes in memory.
TEST(MediumDatabaseTest, ReadsTheFileOnEveryMedium) {
  const VendorKey vendor = buildVendorKey(0x8086);
  const DeviceKey device = buildDeviceKey(vendor, 0x100E);
  for (const MediumCase& c : mediumCases()) {
    ImageSource source(makeImage(c.script, c.dbn), c.sectorBytes);
    std::vector<char> sectorBuffer(2048);
    MediumDatabase medium(source, sectorBuffer, c.path);
    // A block of whole sectors, and one that ends inside a sector and a cluster.
    for (const std::size_t block : {std::size_t{32768}, std::size_t{3001}}) {
      const Reading got = readAll(medium, block);
      EXPECT_FALSE(got.open.failed) << c.what << ": open, code " << got.open.systemError;
      EXPECT_FALSE(got.failure.failed) << c.what << ": read, code " << got.failure.systemError;
      EXPECT_TRUE(got.bytes == c.dbn) << c.what << ", block " << block << ": " << got.bytes.size()
                                      << " bytes read of " << c.dbn.size();
    }
    MemoryDatabase memory(std::span<const char>(c.dbn.data(), c.dbn.size()));
    const test::ScanResult fromMedium = test::scanDatabase(medium, vendor, device);
    const test::ScanResult fromMemory = test::scanDatabase(memory, vendor, device);
    EXPECT_EQ(fromMedium.error, fromMemory.error) << c.what;
    EXPECT_EQ(fromMedium.names, fromMemory.names) << c.what;
  }
}

// The file costs one read each 32 KiB block, however many clusters and sectors that is and
// even where the FAT's clusters do not begin on a CD sector, and one more for each place where
// its clusters jump, and for its last sector, which it does not fill: that is the BIOS
// program's speed.
TEST(MediumDatabaseTest, ReadsARunOfClustersInOneCall) {
  const std::string dbn = sampleDatabase(std::size_t{300} * 1024);
  const struct {
    const char* what;
    std::string script;
    std::uint16_t sectorBytes;
    const char* path;
    std::size_t jumps;
  } cases[] = {
      {"floppy", kFloppyDbn, 512, "PCI.DBN", 0},
      {"floppy, over a gap another file left", kFragmentedFloppy, 512, "PCI.DBN", 1},
      {"CD", kIso, 2048, "EFI/BOOT/PCI.DBN", 0},
  };
  for (const auto& c : cases) {
    ImageSource source(makeImage(c.script, dbn), c.sectorBytes);
    std::vector<char> sectorBuffer(2048);
    MediumDatabase medium(source, sectorBuffer, c.path);
    ASSERT_FALSE(medium.open().failed) << c.what;
    source.reads.clear();
    std::vector<char> block(32768);
    std::string got;
    for (DatabaseResult r = medium.read(block); r.size != 0 && !r.failed; r = medium.read(block)) {
      got.append(block.data(), r.size);
    }
    EXPECT_TRUE(got == dbn) << c.what;
    EXPECT_LE(source.reads.size(), (dbn.size() + 32767) / 32768 + c.jumps + 1) << c.what;
  }
}

// FAT12's entries, packed two into three bytes, in the floppy's first FAT (after its boot
// sector).
void setFat12(std::vector<char>& image, std::uint32_t cluster, std::uint32_t value) {
  auto* fat = reinterpret_cast<unsigned char*>(image.data() + 512);
  unsigned char* at = fat + cluster + cluster / 2;
  if ((cluster & 1) != 0) {
    at[0] = static_cast<unsigned char>((at[0] & 0x0F) | (value << 4 & 0xF0));
    at[1] = static_cast<unsigned char>(value >> 4);
  } else {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>((at[1] & 0xF0) | (value >> 8 & 0x0F));
  }
}

// FAT32 entries and the BPB's root cluster as the disk stores them, least significant byte
// first, whatever the host's byte order.
std::uint32_t le32At(const std::vector<char>& image, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(image[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::size_t fat32EntryAt(const std::vector<char>& image, std::uint32_t cluster) {
  const std::size_t reserved =
      static_cast<unsigned char>(image[14]) | static_cast<unsigned char>(image[15]) << 8;
  return reserved * 512 + std::size_t{4} * cluster;
}

std::uint32_t fat32Entry(const std::vector<char>& image, std::uint32_t cluster) {
  return le32At(image, fat32EntryAt(image, cluster));
}

void setFat32(std::vector<char>& image, std::uint32_t cluster, std::uint32_t value) {
  const std::size_t at = fat32EntryAt(image, cluster);
  for (std::size_t i = 0; i < 4; ++i) {
    image[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
  }
}

// What is missing, broken or unreadable on the medium ends the open or a read with a clear
// code, never a hang and never bytes that were not read: 2 for a name that is not there, 26
// (unknown media type) for a damaged file system, the source's own code for a failed read.
TEST(MediumDatabaseTest, ReportsWhatIsMissingDamagedOrUnreadable) {
  const std::string dbn = sampleDatabase(std::size_t{300} * 1024);
  // On the floppy, in clusters of one sector from cluster 2 on.
  const auto lastCluster = static_cast<std::uint32_t>(1 + (dbn.size() + 511) / 512);
  const std::string& floppy = kFloppyDbn;
  const std::string fat32 = std::string(kFat32) + "DIR=\n" + kManyFiles + kEfiBoot;
  using Patch = std::function<void(std::vector<char>&)>;
  const Patch none = [](std::vector<char>&) {};
  const auto fat12 = [](std::uint32_t cluster, std::uint32_t value) -> Patch {
    return [=](std::vector<char>& image) { setFat12(image, cluster, value); };
  };
  struct Unreadable {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint16_t code = 0;
  };
  struct Case {
    const char* what;
    std::string script;
    const char* path;
    Patch patch;
    Unreadable unreadable;
    std::uint16_t openCode;
    std::uint16_t readCode;
    std::size_t mostReads = 0;  // when not 0: the reads the search may take at most
    std::uint16_t sectorBytes = 512;
    std::size_t bufferBytes = 2048;
  };
  // The 1.44 MB floppy: its boot sector, two FATs of 9 sectors from sector 1, 14 sectors of
  // root directory from sector 19, cluster 2 at sector 33 and the last, 2848, at sector 2879.
  const std::vector<Case> cases = {
      {"no such file", floppy, "PCI.TXT", none, {}, 2, 0},
      {"no such directory", floppy, "EFI/BOOT/PCI.DBN", none, {}, 2, 0},
      {"a directory where the file should be", fat32, "EFI/BOOT", none, {}, 2, 0},
      {"a file where a directory should be", floppy, "PCI.DBN/PCI.DBN", none, {}, 2, 0},
      {"a name with no 8.3 form", floppy, "PCIDATABASE.DBN", none, {}, 2, 0},
      {"a name after the directory's end",
       std::string(kFloppy) + "mcopy -i img pci.dbn ::/A.BIN\n" +
           "mcopy -i img pci.dbn ::/PCI.DBN\n",
       "PCI.DBN",
       [](std::vector<char>& image) { image[std::size_t{19} * 512] = 0; },
       {},
       2,
       0},
      {"no file system", "truncate -s 1440K img\n", "PCI.DBN", none, {}, 26, 0},
      {"a CD without El Torito", floppy, "PCI.DBN", none, {}, 26, 0, 0, 2048},
      {"a sector buffer that cannot hold the CD's sector",
       kIso,
       kEfiPath,
       none,
       {},
       8,
       0,
       0,
       2048,
       2047},
      {"an MBR with no FAT partition",
       "truncate -s 8M img; echo 'start=2048, type=83' | sfdisk -q --no-reread --no-tell-kernel "
       "img\nmkfs.fat --offset 2048 img 4096 >/dev/null\n",
       "PCI.DBN",
       none,
       {},
       26,
       0},
      {"a chain that loops", floppy, "PCI.DBN", fat12(10, 5), {}, 26, 0},
      // The FAT's last sector has room for entries past the disk's end: one that goes on from
      // there is still no chain.
      {"a chain that runs off the disk",
       floppy,
       "PCI.DBN",
       [](std::vector<char>& image) {
         setFat12(image, 10, 2849);
         setFat12(image, 2849, 12);
       },
       {},
       26,
       0},
      {"a chain through the disk's last cluster",
       floppy,
       "PCI.DBN",
       [](std::vector<char>& image) {
         setFat12(image, 10, 2848);
         setFat12(image, 2848, 12);
         std::memcpy(image.data() + std::size_t{2879} * 512,
                     image.data() + std::size_t{33 + 11 - 2} * 512, 512);
       },
       {},
       0,
       0},
      {"a free cluster in the chain", floppy, "PCI.DBN", fat12(10, 0), {}, 26, 0},
      {"a bad cluster in the chain", floppy, "PCI.DBN", fat12(10, 0xFF7), {}, 26, 0},
      {"a chain shorter than the size", floppy, "PCI.DBN", fat12(10, 0xFFF), {}, 26, 0},
      {"a chain that goes on past the size",
       floppy,
       "PCI.DBN",
       fat12(lastCluster, lastCluster + 1),
       {},
       26,
       0},
      {"a root directory chain that loops before the name",
       fat32,
       "EFI/BOOT/PCI.DBN",
       // From the root's last cluster but one back to its first: the name, in the last, is
       // never reached, and the loop is longer than the cache holds.
       [](std::vector<char>& image) {
         const std::uint32_t root = le32At(image, 44);
         std::vector<std::uint32_t> chain = {root};
         while (fat32Entry(image, chain.back()) < 0x0FFFFFF8) {
           chain.push_back(fat32Entry(image, chain.back()));
         }
         ASSERT_GE(chain.size(), 6U) << "the root directory's clusters";
         setFat32(image, chain[chain.size() - 2], root);
       },
       // A directory holds at most 65536 entries, 4096 sectors here: no more is read (each
       // with a read of the FAT), though the volume has clusters for a far longer chain.
       {},
       26,
       0,
       2 * 4096 + 64},
      {"the boot sector unreadable", floppy, "PCI.DBN", none, {0, 1, 21}, 21, 0},
      {"the FAT unreadable", floppy, "PCI.DBN", none, {1, 2, 31}, 31, 0},
      {"the root directory unreadable", floppy, "PCI.DBN", none, {19, 20, 25}, 25, 0},
      {"the file's first sector unreadable", floppy, "PCI.DBN", none, {33, 34, 23}, 0, 23},
      {"a sector in the middle of the file unreadable",
       floppy,
       "PCI.DBN",
       none,
       {33 + 300, 33 + 301, 27},
       0,
       27},
  };
  for (const Case& c : cases) {
    std::vector<char> image = makeImage(c.script, dbn);
    c.patch(image);
    ImageSource source(std::move(image), c.sectorBytes);
    source.failFrom = c.unreadable.from;
    source.failTo = c.unreadable.to;
    source.failCode = c.unreadable.code;
    std::vector<char> sectorBuffer(c.bufferBytes);
    MediumDatabase medium(source, sectorBuffer, c.path);
    const Reading got = readAll(medium, 32768);
    EXPECT_EQ(got.open.failed, c.openCode != 0) << c.what;
    EXPECT_EQ(got.open.systemError, c.openCode) << c.what;
    EXPECT_EQ(got.failure.failed, c.readCode != 0) << c.what;
    EXPECT_EQ(got.failure.systemError, c.readCode) << c.what;
    // What was handed over is the file's own bytes: all of them unless a read failed.
    EXPECT_TRUE(got.bytes == dbn.substr(0, got.bytes.size())) << c.what;
    if (c.mostReads != 0) {
      EXPECT_LE(source.reads.size(), c.mostReads) << c.what;
    }
    if (c.openCode == 0 && c.readCode == 0) {
      EXPECT_EQ(got.bytes.size(), dbn.size()) << c.what;
    }
  }
}

// The report a user sees: error 53 for a medium without pci.dbn, the DOS build's numbers for a
// damaged file system and an unreadable sector.
TEST(MediumDatabaseTest, FailuresReachTheReportAsOnDos) {
  const std::string& floppy = kFloppyDbn;
  const VendorKey vendor = buildVendorKey(0x8086);
  const DeviceKey device = buildDeviceKey(vendor, 0x100E);
  const struct {
    const char* what = nullptr;
    const char* path = nullptr;
    FileError error;
    std::uint32_t failAt = 0;
    std::uint16_t code = 0;
    bool bootSector = true;  // false: its first byte cleared, no jump over a BPB
  } cases[] = {
      {"no pci.dbn", "NONE.DBN", {53, kOpenLocation}},
      {"no file system", "PCI.DBN", {72, kOpenLocation}, 0, 0, false},
      {"sector not found in the file", "PCI.DBN", {72, kEndTestLocation}, 40, 27},
      {"drive not ready in the directory", "PCI.DBN", {71, kOpenLocation}, 19, 21},
      {"general failure in the FAT", "PCI.DBN", {57, kOpenLocation}, 1, 31},
  };
  const std::vector<char> image = makeImage(floppy, sampleDatabase(std::size_t{100} * 1024));
  for (const auto& c : cases) {
    std::vector<char> bytes = image;
    if (!c.bootSector) {
      bytes[0] = 0;
    }
    ImageSource source(bytes, 512);
    source.failFrom = c.failAt;
    source.failTo = c.code != 0 ? c.failAt + 1 : 0;
    source.failCode = c.code;
    std::vector<char> sectorBuffer(2048);
    MediumDatabase medium(source, sectorBuffer, c.path);
    const test::ScanResult got = test::scanDatabase(medium, vendor, device);
    EXPECT_EQ(got.error, std::optional<FileError>(c.error)) << c.what;
    EXPECT_EQ(got.names, test::Names{}) << c.what;
  }
}

}  // namespace
}  // namespace tovrime::biosboot
