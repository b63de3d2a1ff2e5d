/* Enrols db, KEK and PK from time-based authenticated payloads (sign-efi-sig-list's .auth files,
 * compiled in as payloads.h), in that order: db and KEK can still be written while the firmware
 * is in setup mode, and PK, written last, ends it. Then prints SetupMode and SecureBoot as the
 * firmware now reports them and powers the machine off, so that the variable store is written
 * and the next boot starts with Secure Boot on.
 *
 * With a MokList (a plain signature list, MOK_LIST_SIZE bytes) it also writes shim's variable of
 * the machine owner's keys, as MokManager leaves it: non-volatile and boot-service only, which
 * shim requires before it trusts the list.
 *
 * Built with gnu-efi by tests/secure_boot_test.py, once per run, with that run's keys. */
#include <efi.h>
#include <efilib.h>

#include "payloads.h"

static EFI_GUID global_variable = EFI_GLOBAL_VARIABLE;
static EFI_GUID image_security_database = {
    0xd719b2cb, 0x3d3a, 0x4596, {0xa3, 0xbc, 0xda, 0xd0, 0x0e, 0x67, 0x65, 0x6f}};

static EFI_GUID shim_lock = {
    0x605dab50, 0xe046, 0x4300, {0xab, 0xb6, 0x3d, 0xd8, 0x10, 0xdd, 0x8b, 0x23}};

static EFI_STATUS enrol(CHAR16* name, EFI_GUID* vendor, UINT8* payload, UINTN size) {
  UINT32 attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                      EFI_VARIABLE_RUNTIME_ACCESS |
                      EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS;
  EFI_STATUS status =
      uefi_call_wrapper(RT->SetVariable, 5, name, vendor, attributes, size, payload);
  Print(L"enrol: %s %r\r\n", name, status);
  return status;
}

static int flag(CHAR16* name) {
  UINT8 value = 0xff;
  UINTN size = sizeof value;
  UINT32 attributes = 0;
  EFI_STATUS status =
      uefi_call_wrapper(RT->GetVariable, 5, name, &global_variable, &attributes, &size, &value);
  return EFI_ERROR(status) ? -1 : value;
}

EFI_STATUS efi_main(EFI_HANDLE image, EFI_SYSTEM_TABLE* system) {
  InitializeLib(image, system);
  EFI_STATUS status = EFI_SUCCESS;
  if (MOK_LIST_SIZE > 0) {
    status = uefi_call_wrapper(RT->SetVariable, 5, L"MokList", &shim_lock,
                               EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS,
                               (UINTN)MOK_LIST_SIZE, mok_list);
    Print(L"enrol: MokList %r\r\n", status);
  }
  if (!EFI_ERROR(status))
    status = enrol(L"db", &image_security_database, db_auth, sizeof db_auth);
  if (!EFI_ERROR(status))
    status = enrol(L"KEK", &global_variable, kek_auth, sizeof kek_auth);
  if (!EFI_ERROR(status))
    status = enrol(L"PK", &global_variable, pk_auth, sizeof pk_auth);
  Print(L"enrol: SetupMode %d SecureBoot %d\r\n", flag(L"SetupMode"), flag(L"SecureBoot"));
  uefi_call_wrapper(RT->ResetSystem, 4, EfiResetShutdown, status, 0, NULL);
  return status;
}
