// tovrime.efi: which network adapter is in this machine? In the UEFI Shell or as a boot
// application, from the firmware's PCI I/O protocols.
#include "core/console.h"
#include "core/main_sequence.h"
#include "core/pci_bios_service.h"
#include "core/probe.h"
#include "uefi/conout_screen.h"
#include "uefi/efi.h"
#include "uefi/firmware_bus.h"
#include "uefi/firmware_database.h"
#include "uefi/inside_database.h"
#include "uefi/pool_scan_memory.h"
#include "uefi/reader_wait.h"
#include "uefi/shell_break.h"

namespace {

using namespace tovrime;
using namespace tovrime::uefi;

// Only what the shell starts has its parameters protocol on the image handle.
EFI_SHELL_PROTOCOL* startingShell(const Firmware& fw) {
  if (protocolOn<void>(fw, fw.image, kShellParametersGuid) == nullptr) {
    return nullptr;
  }
  return locateProtocol<EFI_SHELL_PROTOCOL>(fw, EFI_SHELL_PROTOCOL_GUID);
}

void writeLine(const Firmware& fw, const CHAR16* text) {
  fw.system->ConOut->OutputString(fw.system->ConOut, const_cast<CHAR16*>(text));
}

EFI_STATUS report(const Firmware& fw, EFI_SHELL_PROTOCOL* shell) {
  connectPciRootBridges(fw);
  FirmwareBus bus(fw);
  if (!bus.ok()) {
    writeLine(fw, reinterpret_cast<const CHAR16*>(u"tovrime: out of memory\r\n"));
    return static_cast<EFI_STATUS>(ExitStatus::kOutOfMemory);
  }
  InterruptVectorTable vectors;
  PciBiosService bios(bus);
  vectors.install(kPciBiosInterrupt, bios);
  Probe probe(vectors);
  ConOutScreen screen(fw);
  ShellBreak breakFlag(fw, shell);
  Console console(screen, breakFlag, conOutWidth(fw));
  FirmwareDatabase database(fw, shell, insideDatabase());
  PoolScanMemory memory(fw);
  const ExitStatus status = runReport(RunSeams{.probe = probe,
                                               .console = console,
                                               .database = database,
                                               .scanMemory = memory,
                                               .breakFlag = breakFlag});
  // The shell's prompt, or the firmware's next message, on a row of its own.
  console.closeRow();
  return static_cast<EFI_STATUS>(status);
}

}  // namespace

// gnu-efi's start-up code calls this with the platform's own C convention, after applying the
// image's relocations.
extern "C" EFI_STATUS efi_main(EFI_HANDLE image, EFI_SYSTEM_TABLE* system) {
  const Firmware fw{.image = image, .system = system};
  EFI_SHELL_PROTOCOL* shell = startingShell(fw);
  if (shell == nullptr) {
    stopWatchdog(fw);
  }
  const EFI_STATUS status = report(fw, shell);
  // The shell keeps its screen, and its `>` takes the report into a file: no wait there.
  if (shell == nullptr) {
    waitForReader(fw);
  }
  return status;
}
