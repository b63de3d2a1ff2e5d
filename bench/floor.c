/* The floor of a tovrime run: the kernel work a run cannot avoid and nothing else. It lists
 * /sys/bus/pci/devices, reads class files in address order up to the first Ethernet controller
 * (class 020000h), reads that function's vendor and device words from its config file, writes
 * the five location rows, reads the whole of ./pci.dbn in 128 KiB blocks and writes the two name
 * rows. No names are looked up: the rows carry fixed text of a report's length.
 *
 *   floor          the run
 *   floor --list   only the directory listing (the floor of the bus's growth)
 *
 * Built by scripts/ci/bench twice, linked as each tovrime build is. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_FUNCTIONS 4096
#define BLOCK (128 * 1024)

static char names[MAX_FUNCTIONS][16];
static char block[BLOCK];

static int byName(const void* a, const void* b) {
  return strcmp(a, b);
}

static void put(const char* row) {
  if (write(1, row, strlen(row)) < 0) {
    exit(3);
  }
}

int main(int argc, char** argv) {
  const char* root = "/sys/bus/pci/devices";
  DIR* dir = opendir(root);
  if (dir == NULL) {
    return 1;
  }
  size_t count = 0;
  for (struct dirent* e; (e = readdir(dir)) != NULL;) {
    /* domain:bus:device.function, as sysfs names them */
    if (e->d_name[0] != '.' && strlen(e->d_name) < sizeof names[0] && count < MAX_FUNCTIONS) {
      strcpy(names[count++], e->d_name);
    }
  }
  closedir(dir);
  if (argc > 1 && strcmp(argv[1], "--list") == 0) {
    return 0;
  }
  /* Fixed-width lowercase hex of one domain: byte order is address order. */
  qsort(names, count, sizeof names[0], byName);

  char path[64];
  size_t hit = count;
  for (size_t i = 0; i < count && hit == count; ++i) {
    snprintf(path, sizeof path, "%s/%s/class", root, names[i]);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    char text[64];
    const ssize_t n = fd < 0 ? -1 : read(fd, text, sizeof text);
    if (fd >= 0) {
      close(fd);
    }
    if (n >= 8 && memcmp(text, "0x020000", 8) == 0) {
      hit = i;
    }
  }
  if (hit == count) {
    return 1;
  }
  snprintf(path, sizeof path, "%s/%s/config", root, names[hit]);
  const int config = open(path, O_RDONLY | O_CLOEXEC);
  unsigned char word[2];
  if (config < 0 || pread(config, word, 2, 0) != 2 || pread(config, word, 2, 2) != 2) {
    return 1;
  }
  put("\n");
  put("TOVRIME has determined the following network adapter from reading the PCI bus:\n");
  put("\n");
  put("Bus:  0  Device:  3  Function:  0 \n");
  put("\n");

  const int db = open("pci.dbn", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (db < 0) {
    return 2;
  }
  ssize_t n;
  while ((n = read(db, block, sizeof block)) > 0) {
  }
  close(db);
  put("PCI vendor: 1AF4 = Red Hat, Inc.\n");
  put("PCI device: 1041 = Virtio 1.0 network device\n");
  close(config);
  return n < 0 ? 2 : 0;
}
