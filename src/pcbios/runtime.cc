// What the compiler asks of a C run-time that DOS does not have: the four memory primitives it
// emits calls to, and the entry a pure virtual function's vtable slot names (never called).
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t n) {
  void* d = to;
  asm volatile("addr32 rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
  return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  if (t <= f || t >= f + n) {
    return memcpy(to, from, n);
  }
  while (n-- > 0) {
    t[n] = f[n];
  }
  return to;
}

void* memset(void* to, int c, std::size_t n) {
  void* d = to;
  asm volatile("addr32 rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return to;
}

int memcmp(const void* a, const void* b, std::size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (; n > 0; --n, ++x, ++y) {
    if (*x != *y) {
      return *x < *y ? -1 : 1;
    }
  }
  return 0;
}

void __cxa_pure_virtual() {  // NOLINT(bugprone-reserved-identifier): the ABI names it
  for (;;) {
  }
}
}
