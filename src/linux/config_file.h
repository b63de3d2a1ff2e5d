// Reads of configuration space through the file the host shows it in, one open per function.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/pci_bus.h"
#include "linux/diagnostics.h"
#include "linux/fd.h"
#include "linux/pci_address_text.h"

namespace tovrime {

class ConfigFile {
 public:
  // What read() gives when the file ends before the bytes asked for; any other non-zero
  // result is the errno of the open or read that failed.
  static constexpr int kEndsEarly = -1;

  // Fills `into` from `offset` of the file at `path`; 0 on success. The last file stays open,
  // so the reads of one function share one open.
  int read(const std::string& path, std::uint16_t offset, std::span<unsigned char> into);
  // The word at `offset`. Configuration space is little-endian, whatever the processor.
  // The aligned dword that holds it is read once and serves its other word too: the vendor
  // and device IDs cost one configuration access instead of two, and each access is a trip to
  // the host bridge, in a virtual machine to the hypervisor. Where the dword cannot be read
  // whole, the word is read alone, so what fails and how stays as it was.
  int readWord(const std::string& path, std::uint16_t offset, std::uint16_t& word);

  // readWord(), or nothing after one line on `log` that names the function, the path and why.
  std::optional<std::uint16_t> readWordOrReport(const std::string& path, const PciAddress& address,
                                                std::uint16_t offset, Diagnostics& log);

  // A read()'s failure in words, for a diagnostic line.
  static std::string failureText(int failure);

 private:
  std::string path_;
  Fd fd_;
  // The last dword read whole from path_, and where.
  std::optional<std::uint16_t> dwordOffset_;
  std::array<unsigned char, 4> dword_{};
};

}  // namespace tovrime
