// The firmware's own types and tables as the UEFI specification lays them out: the data types
// (2.3.1), the status codes (Appendix D), the system table, boot and runtime services (4.3-4.5)
// and the console protocols every system table names (12.3, 12.4). Only the members the program
// calls have their types; every other slot is a pointer, which keeps the offsets of the rest.
// The offsets the firmware reads are asserted for 32- and 64-bit targets below.
#pragma once

#include <cstddef>
#include <cstdint>

// Calls into and out of the firmware: the Microsoft x64 convention on x86-64, the platform's own
// C convention (cdecl, AAPCS64, the RISC-V psABI) elsewhere.
#if defined(__x86_64__)
#define EFIAPI __attribute__((ms_abi))
#else
#define EFIAPI
#endif

namespace tovrime::uefi {

using UINT8 = std::uint8_t;
using UINT16 = std::uint16_t;
using UINT32 = std::uint32_t;
using UINT64 = std::uint64_t;
using INT32 = std::int32_t;
using UINTN = std::uintptr_t;
using BOOLEAN = std::uint8_t;
using CHAR16 = char16_t;
using EFI_STATUS = UINTN;
using EFI_HANDLE = void*;
using EFI_EVENT = void*;
using EFI_TPL = UINTN;
using EFI_PHYSICAL_ADDRESS = UINT64;

// A 64-bit field lies on an 8-byte offset on every processor (2.3.1: natural alignment), also on
// IA-32, whose C ABI would put it on 4.
using UINT64_FIELD [[gnu::aligned(8)]] = UINT64;

// Three integers in the processor's byte order, then eight plain bytes: an initialiser writes the
// first three groups of a printed GUID as numbers and the rest byte by byte.
struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};
// Padding would break two users: the byte-wise GUID comparison in firmware_pci.cc, and
// EFI_CONFIGURATION_TABLE, whose pointer follows directly on the 16 bytes.
static_assert(sizeof(EFI_GUID) == 16);

// Errors have the top bit of UINTN set: bit 63 on 64-bit processors, bit 31 on IA-32.
inline constexpr EFI_STATUS kEfiErrorBit = EFI_STATUS{1} << (sizeof(EFI_STATUS) * 8 - 1);
// Tests the top bit, not for a non-zero value: UEFI warnings are small non-zero numbers with that
// bit clear, and they pass here as success.
constexpr bool isError(EFI_STATUS status) {
  return (status & kEfiErrorBit) != 0;
}
// efiError(14) is 0x800000000000000E on 64-bit processors and 0x8000000E on IA-32. A status
// therefore has to stay in a UINTN; cut to 32 bits on a 64-bit target it loses the error bit.
constexpr EFI_STATUS efiError(EFI_STATUS code) {
  return kEfiErrorBit | code;
}

inline constexpr EFI_STATUS EFI_SUCCESS = 0;
inline constexpr EFI_STATUS EFI_LOAD_ERROR = efiError(1);
inline constexpr EFI_STATUS EFI_INVALID_PARAMETER = efiError(2);
inline constexpr EFI_STATUS EFI_UNSUPPORTED = efiError(3);
inline constexpr EFI_STATUS EFI_BAD_BUFFER_SIZE = efiError(4);
inline constexpr EFI_STATUS EFI_BUFFER_TOO_SMALL = efiError(5);
inline constexpr EFI_STATUS EFI_NOT_READY = efiError(6);
inline constexpr EFI_STATUS EFI_DEVICE_ERROR = efiError(7);
inline constexpr EFI_STATUS EFI_WRITE_PROTECTED = efiError(8);
inline constexpr EFI_STATUS EFI_OUT_OF_RESOURCES = efiError(9);
inline constexpr EFI_STATUS EFI_VOLUME_CORRUPTED = efiError(10);
inline constexpr EFI_STATUS EFI_VOLUME_FULL = efiError(11);
inline constexpr EFI_STATUS EFI_NO_MEDIA = efiError(12);
inline constexpr EFI_STATUS EFI_MEDIA_CHANGED = efiError(13);
inline constexpr EFI_STATUS EFI_NOT_FOUND = efiError(14);
inline constexpr EFI_STATUS EFI_ACCESS_DENIED = efiError(15);
// The numbers are the specification's and not a running count: 16 is skipped here and 19 to 25
// further down, so an added constant brings its own number and shifts no other.
inline constexpr EFI_STATUS EFI_NO_MAPPING = efiError(17);
inline constexpr EFI_STATUS EFI_TIMEOUT = efiError(18);
inline constexpr EFI_STATUS EFI_SECURITY_VIOLATION = efiError(26);

// 8 + 4 * 4 = 24 bytes without padding. UINT64_FIELD also gives the struct, and so each table that
// begins with it, an 8-byte alignment on IA-32.
struct EFI_TABLE_HEADER {
  UINT64_FIELD Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  UINT32 CRC32;
  UINT32 Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

// A printable key fills UnicodeChar; for cursor and function keys UnicodeChar is 0 and ScanCode
// tells which key it was, so a reader has to look at both.
struct EFI_INPUT_KEY {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
};

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
  void* Reset;
  // Returns at once. With no key pending the status is EFI_NOT_READY, which isError() reports as
  // an error although nothing failed; to block, wait on WaitForKey first.
  EFI_STATUS(EFIAPI* ReadKeyStroke)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* self, EFI_INPUT_KEY* key);
  EFI_EVENT WaitForKey;
};

struct SIMPLE_TEXT_OUTPUT_MODE {
  INT32 MaxMode;
  INT32 Mode;
  INT32 Attribute;
  INT32 CursorColumn;
  INT32 CursorRow;
  BOOLEAN CursorVisible;
};

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  void* Reset;
  // There is no length argument, so the text must end in a zero CHAR16. The parameter is not
  // const, as in the specification, so a string literal cannot be passed without a cast or a copy.
  EFI_STATUS(EFIAPI* OutputString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, CHAR16* text);
  void* TestString;
  EFI_STATUS(EFIAPI* QueryMode)
  (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, UINTN mode, UINTN* columns, UINTN* rows);
  void* SetMode;
  void* SetAttribute;
  void* ClearScreen;
  void* SetCursorPosition;
  void* EnableCursor;
  // Points to the firmware's live state, not a snapshot: Mode->Mode is the current mode number,
  // the one to hand to QueryMode for the size of the screen.
  SIMPLE_TEXT_OUTPUT_MODE* Mode;
};

// The fixed UINT32 base makes these enums 32 bits wide in calls, whatever compiler options say
// about enum sizes. Each names just the value used here.
enum EFI_MEMORY_TYPE : UINT32 { EfiLoaderData = 2 };
enum EFI_LOCATE_SEARCH_TYPE : UINT32 { ByProtocol = 2 };
enum EFI_RESET_TYPE : UINT32 { EfiResetShutdown = 2 };

// The position of a member is its meaning: after the header each pointer fills one slot, so
// leaving out or adding an untyped one would make the later calls jump to the wrong service.
struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;
  void* RaiseTPL;
  void* RestoreTPL;
  void* AllocatePages;
  void* FreePages;
  void* GetMemoryMap;
  EFI_STATUS(EFIAPI* AllocatePool)(EFI_MEMORY_TYPE type, UINTN size, void** buffer);
  EFI_STATUS(EFIAPI* FreePool)(void* buffer);
  void* CreateEvent;
  void* SetTimer;
  // Blocks until one of the `count` events is signalled and stores its position in the array, not
  // the event, through `index`.
  EFI_STATUS(EFIAPI* WaitForEvent)(UINTN count, EFI_EVENT* events, UINTN* index);
  void* SignalEvent;
  void* CloseEvent;
  EFI_STATUS(EFIAPI* CheckEvent)(EFI_EVENT event);
  void* InstallProtocolInterface;
  void* ReinstallProtocolInterface;
  void* UninstallProtocolInterface;
  EFI_STATUS(EFIAPI* HandleProtocol)(EFI_HANDLE handle, EFI_GUID* protocol, void** interface);
  void* Reserved;
  void* RegisterProtocolNotify;
  void* LocateHandle;
  void* LocateDevicePath;
  void* InstallConfigurationTable;
  void* LoadImage;
  void* StartImage;
  void* Exit;
  void* UnloadImage;
  void* ExitBootServices;
  void* GetNextMonotonicCount;
  void* Stall;
  // The timeout is in seconds, and 0 switches the watchdog off. `code` is a full 64 bits on IA-32
  // too, so it must not be narrowed to UINTN.
  EFI_STATUS(EFIAPI* SetWatchdogTimer)(UINTN timeout, UINT64 code, UINTN size, CHAR16* data);
  EFI_STATUS(EFIAPI* ConnectController)
  (EFI_HANDLE controller, EFI_HANDLE* drivers, void* remainingPath, BOOLEAN recursive);
  void* DisconnectController;
  void* OpenProtocol;
  void* CloseProtocol;
  void* OpenProtocolInformation;
  void* ProtocolsPerHandle;
  // On success the firmware allocates the array and the caller owns it: it goes back through
  // FreePool, as firmware_bus.cc and firmware_pci.cc do. The handles in it are not owned.
  EFI_STATUS(EFIAPI* LocateHandleBuffer)
  (EFI_LOCATE_SEARCH_TYPE type, EFI_GUID* protocol, void* key, UINTN* count, EFI_HANDLE** buffer);
  EFI_STATUS(EFIAPI* LocateProtocol)(EFI_GUID* protocol, void* registration, void** interface);
  void* InstallMultipleProtocolInterfaces;
  void* UninstallMultipleProtocolInterfaces;
  void* CalculateCrc32;
  void* CopyMem;
  void* SetMem;
  void* CreateEventEx;
};

struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  void* GetTime;
  void* SetTime;
  void* GetWakeupTime;
  void* SetWakeupTime;
  void* SetVirtualAddressMap;
  void* ConvertPointer;
  // `size` goes both ways: the room in `data` on entry, the size of the variable on return. With
  // EFI_BUFFER_TOO_SMALL it holds the room needed for a second try.
  EFI_STATUS(EFIAPI* GetVariable)
  (CHAR16* name, EFI_GUID* vendor, UINT32* attributes, UINTN* size, void* data);
  void* GetNextVariableName;
  EFI_STATUS(EFIAPI* SetVariable)
  (CHAR16* name, EFI_GUID* vendor, UINT32 attributes, UINTN size, void* data);
  void* GetNextHighMonotonicCount;
  // Has no status to check because a successful reset does not come back to the caller.
  void(EFIAPI* ResetSystem)(EFI_RESET_TYPE type, EFI_STATUS status, UINTN size, void* data);
  void* UpdateCapsule;
  void* QueryCapsuleCapabilities;
  void* QueryVariableInfo;
};

struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  void* VendorTable;
};

// On 64-bit targets FirmwareRevision ends at 36 and the compiler pads to 40 for ConsoleInHandle,
// which puts ConIn at 48. On IA-32 there is no such gap: 24, 28, 32, then ConIn at 36.
struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  CHAR16* FirmwareVendor;
  UINT32 FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* StdErr;
  EFI_RUNTIME_SERVICES* RuntimeServices;
  EFI_BOOT_SERVICES* BootServices;
  UINTN NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE* ConfigurationTable;
};

// The offset of slot `n` of a table of pointers after its 24-byte header.
constexpr std::size_t tableSlot(std::size_t n) {
  // Slot 0 follows the header directly. AllocatePool is slot 5: 24 + 5 * 8 = 64 on 64-bit
  // processors, 24 + 5 * 4 = 44 on IA-32.
  return 24 + n * sizeof(void*);
}

static_assert(offsetof(EFI_BOOT_SERVICES, AllocatePool) == tableSlot(5));
static_assert(offsetof(EFI_BOOT_SERVICES, WaitForEvent) == tableSlot(9));
static_assert(offsetof(EFI_BOOT_SERVICES, CheckEvent) == tableSlot(12));
static_assert(offsetof(EFI_BOOT_SERVICES, HandleProtocol) == tableSlot(16));
static_assert(offsetof(EFI_BOOT_SERVICES, SetWatchdogTimer) == tableSlot(29));
static_assert(offsetof(EFI_BOOT_SERVICES, ConnectController) == tableSlot(30));
static_assert(offsetof(EFI_BOOT_SERVICES, LocateHandleBuffer) == tableSlot(36));
static_assert(offsetof(EFI_BOOT_SERVICES, LocateProtocol) == tableSlot(37));
// The size check catches a slot lost or added after LocateProtocol, the last one whose offset is
// asserted: 44 pointers in all.
static_assert(sizeof(EFI_BOOT_SERVICES) == tableSlot(44));
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == tableSlot(6));
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetVariable) == tableSlot(8));
static_assert(offsetof(EFI_RUNTIME_SERVICES, ResetSystem) == tableSlot(10));
static_assert(sizeof(EFI_RUNTIME_SERVICES) == tableSlot(14));
// The console protocols carry no table header, so their offsets count from 0 and tableSlot() does
// not apply.
static_assert(offsetof(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, WaitForKey) == 2 * sizeof(void*));
static_assert(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString) == sizeof(void*));
static_assert(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, QueryMode) == 3 * sizeof(void*));
static_assert(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, Mode) == 9 * sizeof(void*));
static_assert(offsetof(SIMPLE_TEXT_OUTPUT_MODE, Mode) == 4);
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 16 + sizeof(void*));
#if UINTPTR_MAX == 0xffffffffffffffff
// Literal offsets, since the 32-bit revision among the pointers rules out one slot formula for
// both widths.
static_assert(offsetof(EFI_SYSTEM_TABLE, ConIn) == 0x30);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConOut) == 0x40);
static_assert(offsetof(EFI_SYSTEM_TABLE, StdErr) == 0x50);
static_assert(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 0x58);
static_assert(offsetof(EFI_SYSTEM_TABLE, BootServices) == 0x60);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 0x70);
#else
static_assert(offsetof(EFI_SYSTEM_TABLE, ConIn) == 0x24);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConOut) == 0x2c);
static_assert(offsetof(EFI_SYSTEM_TABLE, StdErr) == 0x34);
static_assert(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 0x38);
static_assert(offsetof(EFI_SYSTEM_TABLE, BootServices) == 0x3c);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 0x44);
#endif

}  // namespace tovrime::uefi
