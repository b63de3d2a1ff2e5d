#!/usr/bin/env python3
"""Writes a fixture /sys/bus/pci/devices tree of N functions whose first (in address order) is
the Ethernet adapter, a virtio network function; every other one is a host bridge.

Usage: fixture_bus.py ROOT N"""

import os
import sys


def main():
    root, count = sys.argv[1], int(sys.argv[2])
    os.makedirs(root, exist_ok=True)
    config = bytes([0xF4, 0x1A, 0x41, 0x10]) + bytes(60)  # vendor 1AF4h, device 1041h
    for i in range(count):
        bus, device, function = i // 256, (i // 8) % 32, i % 8
        path = os.path.join(root, f"0000:{bus:02x}:{device:02x}.{function}")
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(path, "class"), "w", encoding="ascii") as f:
            f.write("0x020000\n" if i == 0 else "0x060000\n")
        with open(os.path.join(path, "config"), "wb") as f:
            f.write(config)


if __name__ == "__main__":
    main()
