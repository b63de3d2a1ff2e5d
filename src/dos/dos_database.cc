#include "dos/dos_database.h"

#include <array>

#include "dos/dos_error.h"
#include "dos/interrupt_hooks.h"
#include "dos/program_path.h"
#include "pcbios/real_mode.h"

namespace tovrime::dos {

using pcbios::dataCall;
using pcbios::offsetOf;
using pcbios::softwareInterrupt;
namespace {

constexpr std::uint8_t kDos = 0x21;
// DOS upper-cases names itself; the letters match what DOS media carry.
constexpr char kName[] = "PCI.DBN";
constexpr std::uint16_t kOpenReadOnly = 0x3D00;
constexpr std::uint16_t kRead = 0x3F00;
constexpr std::uint16_t kClose = 0x3E00;
constexpr std::uint16_t kExtendedError = 0x5900;
// DOS's codes for a name that is not there: file not found, path not found. Any other failure in
// the current directory is reported, never passed over.
constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
// A DOS path: drive, 64 characters of directories, the 8.3 name and the NUL.
constexpr std::size_t kLongestPath = 80;
// One call reads at most this much: a 16-bit count that is not the "all" of some DOSes.
constexpr std::size_t kMostPerRead = 0xFE00;

// DOS 2 cannot fail a call from the critical-error handler, only ignore the error: a call that
// met one failed, whatever it returned.
bool failed(const Processor& regs) {
  return regs.carry() || (criticalError & 0x0100) != 0;
}

}  // namespace

DatabaseResult DosDatabase::failure(std::uint16_t callCode) const {
  FailedCall call;
  call.dosMajor = dosMajor_;
  call.callCode = callCode;
  if ((criticalError & 0x0100) != 0) {
    call.deviceError = static_cast<std::uint8_t>(criticalError & 0x0F);
  }
  if (dosMajor_ >= 3) {
    Processor regs = dataCall(kExtendedError);  // BX 0: the version asked about
    softwareInterrupt(kDos, regs);
    call.extendedCode = regs.ax;
  }
  return DatabaseResult{.failed = true, .systemError = systemErrorOf(call)};
}

DatabaseResult DosDatabase::openNamed(const char* name) {
  criticalError = 0;
  Processor regs = dataCall(kOpenReadOnly);
  regs.dx = offsetOf(name);
  softwareInterrupt(kDos, regs);
  if (failed(regs)) {
    return failure(regs.ax);
  }
  handle_ = regs.ax;
  open_ = true;
  return DatabaseResult{};
}

DatabaseResult DosDatabase::open() {
  const DatabaseResult here = openNamed(kName);
  if (!here.failed || (here.systemError != kFileNotFound && here.systemError != kPathNotFound)) {
    return here;
  }
  // DOS 2 gives a program no path of its own.
  std::array<char, kLongestPath> beside{};
  if (dosMajor_ < 3 || !besideProgram(psp_, kName, beside)) {
    return here;
  }
  return openNamed(beside.data());
}

DatabaseResult DosDatabase::read(std::span<char> into) {
  criticalError = 0;
  Processor regs = dataCall(kRead);
  regs.bx = handle_;
  regs.ecx = static_cast<std::uint32_t>(into.size() < kMostPerRead ? into.size() : kMostPerRead);
  regs.dx = offsetOf(into.data());
  softwareInterrupt(kDos, regs);
  if (failed(regs)) {
    return failure(regs.ax);
  }
  return DatabaseResult{.size = regs.ax};
}

void DosDatabase::close() {
  if (!open_) {
    return;
  }
  open_ = false;
  Processor regs = dataCall(kClose);
  regs.bx = handle_;
  softwareInterrupt(kDos, regs);
}

}  // namespace tovrime::dos
