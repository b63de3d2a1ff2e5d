// tovrime.efi: which network adapter is in this machine? In the UEFI Shell or as a boot
// application, from the firmware's PCI protocols or configuration space.
#include <optional>

#include "core/console.h"
#include "core/main_sequence.h"
#include "core/pci_bios_service.h"
#include "core/probe.h"
#include "uefi/conout_screen.h"
#include "uefi/efi.h"
#include "uefi/firmware_database.h"
#include "uefi/firmware_pci.h"
#include "uefi/inside_database.h"
#include "uefi/pool_scan_memory.h"
#include "uefi/reader_wait.h"
#include "uefi/shell_break.h"

namespace {

using namespace tovrime;
using namespace tovrime::uefi;

// Only what the shell starts has its parameters protocol on the image handle.
EFI_SHELL_PROTOCOL* startingShell(const Firmware& fw) {
  if (protocolOn<void>(fw, fw.image, EFI_SHELL_PARAMETERS_PROTOCOL_GUID) == nullptr) {
    return nullptr;
  }
  return locateProtocol<EFI_SHELL_PROTOCOL>(fw, EFI_SHELL_PROTOCOL_GUID);
}

void writeLine(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out, const char16_t* text) {
  out->OutputString(out, const_cast<CHAR16*>(text));
}

EFI_STATUS report(const Firmware& fw, EFI_SHELL_PROTOCOL* shell) {
  FirmwarePci pci(fw);
  if (!pci.ok()) {
    writeLine(fw.system->ConOut, u"tovrime: out of memory\r\n");
    return static_cast<EFI_STATUS>(ExitStatus::kOutOfMemory);
  }
  // Without any way to configuration space, vector 1Ah stays empty, as on a machine without PCI
  // BIOS; the firmware's standard error says why.
  InterruptVectorTable vectors;
  std::optional<PciBiosService> bios;
  if (PciBus* bus = pci.bus()) {
    vectors.install(kPciBiosInterrupt, bios.emplace(*bus));
  } else {
    writeLine(fw.system->StdErr,
              u"tovrime: no PCI: no PCI I/O or PCI root bridge I/O protocol, no ECAM in the "
              u"device tree or ACPI MCFG table, no configuration mechanism #1\r\n");
  }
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

// The image's entry (on x86-64 through src/uefi/x64/entry.S), in the firmware's convention; the
// firmware has applied the image's base relocations before.
extern "C" EFI_STATUS EFIAPI efi_main(EFI_HANDLE image, EFI_SYSTEM_TABLE* system) {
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
