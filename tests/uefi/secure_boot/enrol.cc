// Enrols db, KEK and PK from time-based authenticated payloads (sign-efi-sig-list's .auth files,
// compiled in as payloads.h), in that order: db and KEK can still be written while the firmware
// is in setup mode, and PK, written last, ends it. Then prints SetupMode and SecureBoot as the
// firmware now reports them and powers the machine off, so that the variable store is written
// and the next boot starts with Secure Boot on.
//
// With a MokList (a plain signature list, kMokListSize bytes) it also writes shim's variable of
// the machine owner's keys, as MokManager leaves it: non-volatile and boot-service only, which
// shim requires before it trusts the list.
//
// Built by tests/uefi/secure_boot_test.py with scripts/lib/efi-app, once per run, with that run's keys.
#include <array>
#include <cstddef>
#include <span>

#include "payloads.h"
#include "uefi/efi.h"

namespace {

using namespace tovrime::uefi;

constexpr UINT32 kNonVolatile = 0x01;
constexpr UINT32 kBootServiceAccess = 0x02;
constexpr UINT32 kRuntimeAccess = 0x04;
constexpr UINT32 kTimeBasedAuthenticatedWrite = 0x20;

EFI_GUID globalVariable = {
    0x8be4df61, 0x93ca, 0x11d2, {0xaa, 0x0d, 0x00, 0xe0, 0x98, 0x03, 0x2b, 0x8c}};
EFI_GUID imageSecurityDatabase = {
    0xd719b2cb, 0x3d3a, 0x4596, {0xa3, 0xbc, 0xda, 0xd0, 0x0e, 0x67, 0x65, 0x6f}};
EFI_GUID shimLock = {0x605dab50, 0xe046, 0x4300, {0xab, 0xb6, 0x3d, 0xd8, 0x10, 0xdd, 0x8b, 0x23}};

EFI_SYSTEM_TABLE* table = nullptr;

// Writes ASCII `text` on the console, each character as its UCS-2 one.
void print(const char* text) {
  std::array<CHAR16, 64> line{};
  for (std::size_t n = 0; text[n] != '\0' && n + 1 < line.size(); ++n) {
    line[n] = static_cast<CHAR16>(text[n]);
  }
  table->ConOut->OutputString(table->ConOut, line.data());
}

void printNumber(UINTN value, unsigned base) {
  std::array<char, 24> digits{};
  std::size_t at = digits.size() - 1;
  do {
    digits[--at] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0 && at > 0);
  print(&digits[at]);
}

EFI_STATUS setVariable(const char16_t* name, EFI_GUID& vendor, UINT32 attributes,
                       std::span<const unsigned char> payload) {
  const EFI_STATUS status = table->RuntimeServices->SetVariable(
      const_cast<CHAR16*>(name), &vendor, attributes, payload.size(),
      const_cast<unsigned char*>(payload.data()));
  print("enrol: ");
  table->ConOut->OutputString(table->ConOut, const_cast<CHAR16*>(name));
  print(" status 0x");
  printNumber(status, 16);
  print("\r\n");
  return status;
}

EFI_STATUS enrol(const char16_t* name, EFI_GUID& vendor, std::span<const unsigned char> payload) {
  return setVariable(
      name, vendor,
      kNonVolatile | kBootServiceAccess | kRuntimeAccess | kTimeBasedAuthenticatedWrite, payload);
}

// A one-byte variable of the global vendor, or -1 when the firmware has none.
int flag(const char16_t* name) {
  UINT8 value = 0xff;
  UINTN size = sizeof value;
  UINT32 attributes = 0;
  const EFI_STATUS status = table->RuntimeServices->GetVariable(
      const_cast<CHAR16*>(name), &globalVariable, &attributes, &size, &value);
  return isError(status) ? -1 : value;
}

void printFlag(const char* label, int value) {
  print(label);
  if (value < 0) {
    print("-1");
  } else {
    printNumber(static_cast<UINTN>(value), 10);
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI efi_main(EFI_HANDLE /*image*/, EFI_SYSTEM_TABLE* system) {
  table = system;
  EFI_STATUS status = EFI_SUCCESS;
  if (kMokListSize > 0) {
    status = setVariable(u"MokList", shimLock, kNonVolatile | kBootServiceAccess,
                         std::span(mok_list, kMokListSize));
  }
  if (!isError(status)) {
    status = enrol(u"db", imageSecurityDatabase, db_auth);
  }
  if (!isError(status)) {
    status = enrol(u"KEK", globalVariable, kek_auth);
  }
  if (!isError(status)) {
    status = enrol(u"PK", globalVariable, pk_auth);
  }
  printFlag("enrol: SetupMode ", flag(u"SetupMode"));
  printFlag(" SecureBoot ", flag(u"SecureBoot"));
  print("\r\n");
  system->RuntimeServices->ResetSystem(EfiResetShutdown, status, 0, nullptr);
  return status;
}
