// Whether a program can still throw std::bad_alloc when memory runs out.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace tovrime {

// The C++ runtime sets aside memory at start-up for throwing bad_alloc; with too little memory for
// that, a bad_alloc could not be thrown at all and the run would abort. When this much can be had
// at the start, the runtime had its share too. (malloc, not a nothrow new: that one throws inside
// and catches. The volatile keeps the compiler from dropping the pair.)
inline bool haveStartHeadroom() {
  constexpr std::size_t kStartHeadroom = std::size_t{96} * 1024;
  void* volatile headroom = std::malloc(kStartHeadroom);
  if (headroom == nullptr) {
    return false;
  }
  std::free(headroom);
  return true;
}

}  // namespace tovrime
