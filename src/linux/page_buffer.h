// Memory straight from the kernel, page-aligned and with its pages in place before first use.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <utility>

namespace tovrime {

class PageBuffer {
 public:
  // Throws std::bad_alloc when the kernel has no memory for it. MAP_POPULATE supplies every
  // page in the one call: touching them one by one would take a page fault each, which costs
  // more than the whole scan of a small database.
  explicit PageBuffer(std::size_t size)
      : size_(size),
        data_(::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)) {
    if (data_ == MAP_FAILED) {
      throw std::bad_alloc();
    }
  }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  ~PageBuffer() { ::munmap(data_, size_); }

  [[nodiscard]] char* data() const { return static_cast<char*>(data_); }

 private:
  std::size_t size_;
  void* data_;
};

}  // namespace tovrime
