/*
 * Finds pci.dbn and reads it as a stream, from one of three sources chosen in open(). The shell's
 * current directory is tried first, then the directory of the image, then the copy inside the
 * image; a source is passed over when it reports EFI_NOT_FOUND, while other errors end the search.
 * What open() leaves in shellFile_, file_ and readingInside_ decides where read() goes, so read()
 * needs a successful open() before it, and close() resets all three.
 */
#include "uefi/firmware_database.h"

#include <array>

#include "uefi/efi_error.h"

namespace tovrime::uefi {
namespace {

constexpr std::u16string_view kName = u"pci.dbn";

// A path of CHAR16 built a piece at a time; a path that does not fit is refused whole.
class PathText {
 public:
  bool append(std::u16string_view piece) {
    // The >= keeps one element for the terminator, so 511 characters fit. After a refusal a
    // shorter piece may still be added, but fits_ stays false, so callers can append freely and
    // check fits() once before using the path.
    if (size_ + piece.size() >= text_.size()) {
      fits_ = false;
      return false;
    }
    for (const char16_t c : piece) {
      text_[size_++] = static_cast<CHAR16>(c);
    }
    text_[size_] = 0;
    return true;
  }
  bool appendTerminated(const CHAR16* piece) {
    std::size_t n = 0;
    while (piece[n] != 0) {
      ++n;
    }
    return append(std::u16string_view(reinterpret_cast<const char16_t*>(piece), n));
  }
  // Keeps everything up to and including the last backslash: the directory.
  void toDirectory() {
    // \EFI\BOOT\BOOTX64.EFI becomes \EFI\BOOT\; a text without a backslash becomes empty.
    while (size_ > 0 && text_[size_ - 1] != u'\\') {
      --size_;
    }
    text_[size_] = 0;
  }
  [[nodiscard]] bool endsWithSeparator() const { return size_ > 0 && text_[size_ - 1] == u'\\'; }
  [[nodiscard]] bool fits() const { return fits_; }
  CHAR16* data() { return text_.data(); }

 private:
  std::array<CHAR16, 512> text_{};
  std::size_t size_ = 0;
  bool fits_ = true;
};

DatabaseResult failed(EFI_STATUS status) {
  return DatabaseResult{.failed = true, .systemError = systemErrorForEfiStatus(statusCode(status))};
}

bool notFound(EFI_STATUS status) {
  return status == EFI_NOT_FOUND;
}

}  // namespace

EFI_STATUS FirmwareDatabase::openInShellDirectory() {
  const CHAR16* current = shell_->GetCurDir(nullptr);
  if (current == nullptr) {
    return EFI_NOT_FOUND;  // no current directory: nothing of that name in it either
  }
  PathText path;
  path.appendTerminated(current);
  if (!path.endsWithSeparator()) {
    path.append(u"\\");
  }
  path.append(kName);
  if (!path.fits()) {
    return EFI_INVALID_PARAMETER;
  }
  return shell_->OpenFileByName(path.data(), &shellFile_, EFI_FILE_MODE_READ);
}

EFI_STATUS FirmwareDatabase::openBesideImage() {
  auto* loaded =
      protocolOn<EFI_LOADED_IMAGE_PROTOCOL>(fw_, fw_.image, EFI_LOADED_IMAGE_PROTOCOL_GUID);
  if (loaded == nullptr) {
    return EFI_NOT_FOUND;
  }
  auto* volume = protocolOn<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(fw_, loaded->DeviceHandle,
                                                             EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID);
  if (volume == nullptr) {
    return EFI_NOT_FOUND;  // loaded from no file system the firmware reads (network, ext4)
  }
  // The image's file path: its file-path nodes, in order, each a piece of the path.
  PathText path;
  for (EFI_DEVICE_PATH_PROTOCOL* node = loaded->FilePath; node != nullptr && !isPathEnd(*node);
       node = nextPathNode(node)) {
    if (node->Type == kMediaDevicePath && node->SubType == kMediaFilePathSubType) {
      const auto* file = reinterpret_cast<FILEPATH_DEVICE_PATH*>(node);
      // Nodes may or may not bring their own backslash, and exactly one must stand between pieces:
      // "\EFI\" and "\BOOT" drop one, "\EFI" and "BOOT" gain one.
      if (path.endsWithSeparator() && file->PathName[0] == u'\\') {
        path.appendTerminated(file->PathName + 1);
      } else {
        if (!path.endsWithSeparator() && file->PathName[0] != u'\\') {
          path.append(u"\\");
        }
        path.appendTerminated(file->PathName);
      }
    }
  }
  path.toDirectory();
  // An empty path, from an image without file-path nodes, turns into the volume's root here.
  if (!path.endsWithSeparator()) {
    path.append(u"\\");
  }
  path.append(kName);
  if (!path.fits()) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_FILE_PROTOCOL* root = nullptr;
  EFI_STATUS status = volume->OpenVolume(volume, &root);
  if (isError(status)) {
    return status;
  }
  status = root->Open(root, &file_, path.data(), EFI_FILE_MODE_READ, 0);
  // Closed whether or not Open succeeded; the opened file has its own handle and stays usable.
  root->Close(root);
  if (isError(status)) {
    file_ = nullptr;
  }
  return status;
}

DatabaseResult FirmwareDatabase::open() {
  if (shell_ != nullptr) {
    const EFI_STATUS status = openInShellDirectory();
    if (!isError(status)) {
      return DatabaseResult{};
    }
    // A failed call may have written to the handle; left set, it would send read() and close() to
    // the shell.
    shellFile_ = nullptr;
    if (!notFound(status)) {
      return failed(status);  // there, but unusable: never passed over
    }
  }
  const EFI_STATUS status = openBesideImage();
  // A path too long gives EFI_INVALID_PARAMETER, not EFI_NOT_FOUND, so it is reported instead of
  // replaced by the inside copy.
  if (notFound(status) && carriesInside_) {
    readingInside_ = true;
    return inside_.open();
  }
  return isError(status) ? failed(status) : DatabaseResult{};
}

DatabaseResult FirmwareDatabase::read(std::span<char> into) {
  if (readingInside_) {
    return inside_.read(into);
  }
  // In: the room in `into`. Out: the bytes delivered, fewer near the end of the file and 0 at it.
  UINTN size = into.size();
  const EFI_STATUS status = shellFile_ != nullptr ? shell_->ReadFile(shellFile_, &size, into.data())
                                                  : file_->Read(file_, &size, into.data());
  if (isError(status)) {
    return failed(status);
  }
  return DatabaseResult{.size = size};
}

// May be called repeatedly, as the destructor does after an explicit close: each handle is cleared
// once closed.
void FirmwareDatabase::close() {
  readingInside_ = false;
  if (shellFile_ != nullptr) {
    shell_->CloseFile(shellFile_);
    shellFile_ = nullptr;
  }
  if (file_ != nullptr) {
    file_->Close(file_);
    file_ = nullptr;
  }
}

}  // namespace tovrime::uefi
