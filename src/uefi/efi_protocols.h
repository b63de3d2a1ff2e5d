// The protocols the program opens, as the UEFI specification defines them: loaded image (9.1),
// device path (10.2), simple file system and file (13.4, 13.5), PCI root bridge I/O (14.2), PCI
// I/O (14.4), and the UEFI Shell specification's shell protocol (2.2). Unused members are
// pointer slots; the offsets the program relies on are asserted for every target.
#pragma once

#include "uefi/efi_types.h"

namespace tovrime::uefi {

inline constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID = {
    0x5b1b31a1, 0x9562, 0x11d2, {0x8e, 0x3f, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
inline constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID = {
    0x964e5b22, 0x6459, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
inline constexpr EFI_GUID EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID = {
    0x2f707ebb, 0x4a1a, 0x11d4, {0x9a, 0x38, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};
inline constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID = {
    0x4cf5b200, 0x68b8, 0x4ca5, {0x9e, 0xec, 0xb2, 0x3e, 0x3f, 0x50, 0x02, 0x9a}};
inline constexpr EFI_GUID EFI_SHELL_PROTOCOL_GUID = {
    0x6302d008, 0x7f9b, 0x4f30, {0x87, 0xac, 0x60, 0xc9, 0xfe, 0xf5, 0xda, 0x4e}};
// The shell puts its parameters protocol on the image handle of a program it starts.
inline constexpr EFI_GUID EFI_SHELL_PARAMETERS_PROTOCOL_GUID = {
    0x752f3136, 0x4e16, 0x4fdc, {0xa2, 0x2a, 0xe5, 0xf4, 0x68, 0x12, 0xf4, 0xca}};
// Configuration tables: the flattened device tree and the ACPI 2.0 RSDP.
inline constexpr EFI_GUID EFI_DTB_TABLE_GUID = {
    0xb1b621d5, 0xf19c, 0x41a5, {0x83, 0x0b, 0xd9, 0x15, 0x2c, 0x69, 0xaa, 0xe0}};
inline constexpr EFI_GUID EFI_ACPI_20_TABLE_GUID = {
    0x8868e871, 0xe4f1, 0x11d3, {0xbc, 0x22, 0x00, 0x80, 0xc7, 0x3c, 0x88, 0x81}};

// A device path node: type, subtype and the node's length in bytes (unaligned, little-endian).
struct EFI_DEVICE_PATH_PROTOCOL {
  UINT8 Type;
  UINT8 SubType;
  UINT8 Length[2];
};
inline constexpr UINT8 kMediaDevicePath = 0x04;
inline constexpr UINT8 kMediaFilePathSubType = 0x04;
inline constexpr UINT8 kEndDevicePath = 0x7f;
inline constexpr UINT8 kEndEntireDevicePathSubType = 0xff;

// A media file path node: the header, then the path, NUL-terminated.
struct FILEPATH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  CHAR16 PathName[1];
};
static_assert(offsetof(FILEPATH_DEVICE_PATH, PathName) == 4);

// The end node ends the path; so does a node shorter than its own header, which has no next.
inline bool isPathEnd(const EFI_DEVICE_PATH_PROTOCOL& node) {
  const unsigned length = node.Length[0] | (node.Length[1] << 8U);
  return (node.Type == kEndDevicePath && node.SubType == kEndEntireDevicePathSubType) ||
         length < sizeof(EFI_DEVICE_PATH_PROTOCOL);
}
inline EFI_DEVICE_PATH_PROTOCOL* nextPathNode(EFI_DEVICE_PATH_PROTOCOL* node) {
  const unsigned length = node->Length[0] | (node->Length[1] << 8U);
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(reinterpret_cast<UINT8*>(node) + length);
}

struct EFI_LOADED_IMAGE_PROTOCOL {
  UINT32 Revision;
  EFI_HANDLE ParentHandle;
  void* SystemTable;
  EFI_HANDLE DeviceHandle;
  EFI_DEVICE_PATH_PROTOCOL* FilePath;
  void* Reserved;
  UINT32 LoadOptionsSize;
  void* LoadOptions;
  void* ImageBase;
  UINT64_FIELD ImageSize;
  EFI_MEMORY_TYPE ImageCodeType;
  EFI_MEMORY_TYPE ImageDataType;
  void* Unload;
};

inline constexpr UINT64 EFI_FILE_MODE_READ = 1;

struct EFI_FILE_PROTOCOL {
  UINT64_FIELD Revision;
  EFI_STATUS(EFIAPI* Open)
  (EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** file, CHAR16* name, UINT64 mode, UINT64 attributes);
  EFI_STATUS(EFIAPI* Close)(EFI_FILE_PROTOCOL* self);
  void* Delete;
  EFI_STATUS(EFIAPI* Read)(EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer);
  void* Write;
  void* GetPosition;
  void* SetPosition;
  void* GetInfo;
  void* SetInfo;
  void* Flush;
};

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  UINT64_FIELD Revision;
  EFI_STATUS(EFIAPI* OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root);
};

enum EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH : UINT32 { EfiPciWidthUint32 = 2 };
enum EFI_PCI_IO_PROTOCOL_WIDTH : UINT32 { EfiPciIoWidthUint16 = 1, EfiPciIoWidthUint32 = 2 };

struct EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL;
struct EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS {
  EFI_STATUS(EFIAPI* Read)
  (EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH width,
   UINT64 address, UINTN count, void* buffer);
  void* Write;
};

struct EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL {
  EFI_HANDLE ParentHandle;
  void* PollMem;
  void* PollIo;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS Mem;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS Io;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS Pci;
  void* CopyMem;
  void* Map;
  void* Unmap;
  void* AllocateBuffer;
  void* FreeBuffer;
  void* Flush;
  void* GetAttributes;
  void* SetAttributes;
  EFI_STATUS(EFIAPI* Configuration)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, void** resources);
  UINT32 SegmentNumber;
};

struct EFI_PCI_IO_PROTOCOL;
struct EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS {
  EFI_STATUS(EFIAPI* Read)
  (EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, UINT32 offset, UINTN count,
   void* buffer);
  void* Write;
};

struct EFI_PCI_IO_PROTOCOL {
  void* PollMem;
  void* PollIo;
  void* Mem[2];
  void* Io[2];
  EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS Pci;
  void* CopyMem;
  void* Map;
  void* Unmap;
  void* AllocateBuffer;
  void* FreeBuffer;
  void* Flush;
  EFI_STATUS(EFIAPI* GetLocation)
  (EFI_PCI_IO_PROTOCOL* self, UINTN* segment, UINTN* bus, UINTN* device, UINTN* function);
  void* Attributes;
  void* GetBarAttributes;
  void* SetBarAttributes;
  UINT64_FIELD RomSize;
  void* RomImage;
};

using SHELL_FILE_HANDLE = void*;

struct EFI_SHELL_PROTOCOL {
  void* Execute;
  void* GetEnv;
  void* SetEnv;
  void* GetAlias;
  void* SetAlias;
  void* GetHelpText;
  void* GetDevicePathFromMap;
  void* GetMapFromDevicePath;
  void* GetDevicePathFromFilePath;
  void* GetFilePathFromDevicePath;
  void* SetMap;
  const CHAR16*(EFIAPI* GetCurDir)(const CHAR16* mapping);
  void* SetCurDir;
  void* OpenFileList;
  void* FreeFileList;
  void* RemoveDupInFileList;
  void* BatchIsActive;
  void* IsRootShell;
  void* EnablePageBreak;
  void* DisablePageBreak;
  void* GetPageBreak;
  void* GetDeviceName;
  void* GetFileInfo;
  void* SetFileInfo;
  EFI_STATUS(EFIAPI* OpenFileByName)(const CHAR16* name, SHELL_FILE_HANDLE* file, UINT64 mode);
  EFI_STATUS(EFIAPI* CloseFile)(SHELL_FILE_HANDLE file);
  void* CreateFile;
  EFI_STATUS(EFIAPI* ReadFile)(SHELL_FILE_HANDLE file, UINTN* size, void* buffer);
  void* WriteFile;
  void* DeleteFile;
  void* DeleteFileByName;
  void* GetFilePosition;
  void* SetFilePosition;
  void* FlushFile;
  void* FindFiles;
  void* FindFilesInDir;
  void* GetFileSize;
  void* OpenRoot;
  void* OpenRootByHandle;
  EFI_EVENT ExecutionBreak;
  UINT32 MajorVersion;
  UINT32 MinorVersion;
};

constexpr std::size_t slot(std::size_t n) {
  return n * sizeof(void*);
}

static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle) == slot(3));
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, FilePath) == slot(4));
static_assert(offsetof(EFI_FILE_PROTOCOL, Open) == 8);
static_assert(offsetof(EFI_FILE_PROTOCOL, Close) == 8 + slot(1));
static_assert(offsetof(EFI_FILE_PROTOCOL, Read) == 8 + slot(3));
static_assert(offsetof(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume) == 8);
static_assert(offsetof(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, Pci) == slot(7));
static_assert(offsetof(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, Configuration) == slot(17));
static_assert(offsetof(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, SegmentNumber) == slot(18));
static_assert(offsetof(EFI_PCI_IO_PROTOCOL, Pci) == slot(6));
static_assert(offsetof(EFI_PCI_IO_PROTOCOL, GetLocation) == slot(14));
static_assert(offsetof(EFI_SHELL_PROTOCOL, GetCurDir) == slot(11));
static_assert(offsetof(EFI_SHELL_PROTOCOL, OpenFileByName) == slot(24));
static_assert(offsetof(EFI_SHELL_PROTOCOL, CloseFile) == slot(25));
static_assert(offsetof(EFI_SHELL_PROTOCOL, ReadFile) == slot(27));
static_assert(offsetof(EFI_SHELL_PROTOCOL, ExecutionBreak) == slot(39));
#if UINTPTR_MAX == 0xffffffffffffffff
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageSize) == 0x48);
static_assert(offsetof(EFI_PCI_IO_PROTOCOL, RomSize) == 0x90);
#else
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageSize) == 0x28);
static_assert(offsetof(EFI_PCI_IO_PROTOCOL, RomSize) == 0x48);
#endif

}  // namespace tovrime::uefi
