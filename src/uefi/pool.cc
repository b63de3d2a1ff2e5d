/*
 * Takes one block from the boot services' pool and passes it on by move; a null data_ marks a
 * holder that has nothing to free.
 */
#include "uefi/pool.h"

namespace tovrime::uefi {

PoolBuffer::PoolBuffer(const Firmware& fw, std::size_t size) : boot_(fw.boot()) {
  void* memory = nullptr;
  if (!isError(boot_->AllocatePool(EfiLoaderData, size, &memory))) {
    data_ = memory;
  }
}

PoolBuffer::PoolBuffer(PoolBuffer&& other) noexcept : boot_(other.boot_), data_(other.data_) {
  other.data_ = nullptr;
}

PoolBuffer& PoolBuffer::operator=(PoolBuffer&& other) noexcept {
  if (this != &other) {
    // The old block must go back through its own boot_ before both members are overwritten.
    release();
    boot_ = other.boot_;
    data_ = other.data_;
    other.data_ = nullptr;
  }
  return *this;
}

void PoolBuffer::release() {
  if (data_ != nullptr) {
    boot_->FreePool(data_);
    data_ = nullptr;
  }
}

}  // namespace tovrime::uefi
