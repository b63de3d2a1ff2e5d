// Memory from the firmware's pool (AllocatePool), given back when its holder goes.
#pragma once

#include <cstddef>

#include "uefi/efi.h"

namespace tovrime::uefi {

class PoolBuffer {
 public:
  PoolBuffer() = default;
  // Empty when the pool has no room.
  PoolBuffer(const Firmware& fw, std::size_t size);
  PoolBuffer(const PoolBuffer&) = delete;
  PoolBuffer& operator=(const PoolBuffer&) = delete;
  PoolBuffer(PoolBuffer&& other) noexcept;
  PoolBuffer& operator=(PoolBuffer&& other) noexcept;
  ~PoolBuffer() { release(); }

  [[nodiscard]] void* data() const { return data_; }
  [[nodiscard]] bool empty() const { return data_ == nullptr; }

 private:
  void release();

  EFI_BOOT_SERVICES* boot_ = nullptr;
  void* data_ = nullptr;
};

}  // namespace tovrime::uefi
