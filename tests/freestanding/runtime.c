/* The only run-time support the report's core may ask of a platform without a C library: the
 * four memory primitives the compiler itself emits calls to, and the entry of a pure virtual
 * function, which only a seam's vtable names and nothing ever calls. Each platform brings its
 * own; this one proves the list is complete. */
#include <stddef.h>

void* memcpy(void* to, const void* from, size_t n) {
  unsigned char* t = to;
  const unsigned char* f = from;
  while (n-- > 0) *t++ = *f++;
  return to;
}

void* memmove(void* to, const void* from, size_t n) {
  unsigned char* t = to;
  const unsigned char* f = from;
  if (t < f) {
    while (n-- > 0) *t++ = *f++;
  } else {
    while (n-- > 0) t[n] = f[n];
  }
  return to;
}

void* memset(void* to, int c, size_t n) {
  unsigned char* t = to;
  while (n-- > 0) *t++ = (unsigned char)c;
  return to;
}

int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* x = a;
  const unsigned char* y = b;
  for (; n > 0; --n, ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
  }
  return 0;
}

void __cxa_pure_virtual(void) {
  for (;;) {
  }
}

void start(void) {}
