/* The floor of the scan under qemu-user: ./pci.dbn read to its end in 128 KiB blocks, nothing
 * else; the byte count on standard output, so that the benchmark can tell the whole file was
 * read. Built statically for the foreign architecture, as tovrime is. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#define BLOCK (128 * 1024)

static char block[BLOCK];

int main(void) {
  int fd = open("pci.dbn", O_RDONLY);
  if (fd < 0) {
    return 1;
  }
  long long total = 0;
  ssize_t n;
  while ((n = read(fd, block, BLOCK)) > 0) {
    total += n;
  }
  if (n < 0) {
    return 1;
  }
  printf("%lld\n", total);
  return 0;
}
