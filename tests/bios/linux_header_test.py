#!/usr/bin/env python3
"""scripts/lib/linux-header-check against the header the BIOS program carries: the entry probe
(tests/bios/linux16), which includes src/biosboot/linux_header.inc, built with 1 and with 64 setup
sectors passes; each copy of it with one field as the boot protocol or GRUB's linux16 refuses it
is found, with its own problem.

Usage: linux_header_test.py   (needs gcc, binutils)"""

import importlib.machinery
import importlib.util
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
loader = importlib.machinery.SourceFileLoader(
    "linux_header_check", os.path.join(HERE, "..", "..", "scripts", "lib", "linux-header-check"))
spec = importlib.util.spec_from_loader(loader.name, loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)


def patched(data, offset, fmt, value):
    data = bytearray(data)
    struct.pack_into(fmt, data, offset, value)
    return bytes(data)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        built = {}
        for sectors in (1, 64):
            path = os.path.join(work, f"probe{sectors}.bin")
            subprocess.run([os.path.join(HERE, "linux16", "build"), str(sectors), path],
                           check=True)
            with open(path, "rb") as f:
                built[sectors] = f.read()
            found = check.problems(built[sectors])
            if found or len(built[sectors]) != (sectors + 1) * 512:
                print(f"FAIL {sectors} setup sectors, {len(built[sectors])} bytes: {found}")
                failures += 1
            else:
                print(f"ok   {sectors} setup sectors: {len(built[sectors])} bytes, no problem")
        good = built[64]
        cases = [
            ("65 setup sectors", patched(good, 0x1F1, "B", 65) + bytes(512), "setup_sects 65"),
            ("0 setup sectors", patched(good, 0x1F1, "B", 0), "setup_sects 0"),
            ("a sector more than setup_sects", good + bytes(512), "not 1 + setup_sects"),
            ("half a sector", good[:-256], "whole number"),
            ("no boot_flag", patched(good, 0x1FE, "<H", 0), "boot_flag"),
            ("no HdrS", patched(good, 0x202, "4s", b"HdrT"), "HdrS"),
            ("version 2.01", patched(good, 0x206, "<H", 0x0201), "0202h or later"),
            ("a near jump at 0x200", patched(good, 0x200, "B", 0xE9), "short jump"),
            ("the jump into the fields", patched(good, 0x201, "b", 0x10), "short jump"),
            ("syssize", patched(good, 0x1F4, "<I", 1), "syssize"),
            ("LOADED_HIGH", patched(good, 0x211, "B", 0x01), "LOADED_HIGH"),
            ("type_of_loader", patched(good, 0x210, "B", 0x72), "type_of_loader"),
            ("ramdisk_image", patched(good, 0x218, "<I", 0x100000), "ramdisk_image"),
            ("ramdisk_size", patched(good, 0x21C, "<I", 1), "ramdisk_size"),
            ("heap_end_ptr", patched(good, 0x224, "<H", 0x8E00), "heap_end_ptr"),
            ("cmd_line_ptr", patched(good, 0x228, "<I", 0x99000), "cmd_line_ptr"),
            ("initrd_addr_max at 16 MiB", patched(good, 0x22C, "<I", 0x01000000),
             "initrd_addr_max"),
        ]
        for name, data, want in cases:
            found = check.problems(data)
            if not any(want in problem for problem in found):
                print(f"FAIL {name}: {found}, no problem with {want!r}")
                failures += 1
            else:
                print(f"ok   {name}: " + "; ".join(found))
    print(f"linux_header_test: {len(cases) + 2 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
