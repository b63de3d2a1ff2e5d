// What the compiler asks of a C run-time that firmware does not offer: the four memory
// primitives it emits calls to, and the entry a pure virtual function's vtable slot names (never
// called). Built with -fno-builtin so that these loops do not turn into calls of themselves.
#include <cstddef>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t n) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = f[i];
  }
  return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  if (t < f) {
    return memcpy(to, from, n);
  }
  while (n-- > 0) {
    t[n] = f[n];
  }
  return to;
}

void* memset(void* to, int c, std::size_t n) {
  auto* t = static_cast<unsigned char*>(to);
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = static_cast<unsigned char>(c);
  }
  return to;
}

int memcmp(const void* a, const void* b, std::size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) {
      return x[i] < y[i] ? -1 : 1;
    }
  }
  return 0;
}

void __cxa_pure_virtual() {  // NOLINT(bugprone-reserved-identifier): the ABI names it
  for (;;) {
  }
}
}
