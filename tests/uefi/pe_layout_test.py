#!/usr/bin/env python3
"""Checks UEFI images for what signing and shim need, read straight from the PE headers:
- one .sbat section holding exactly the SBAT CSV (the sbat line, then tovrime's with VERSION),
  its VirtualSize the CSV's length, within its raw data, and no base relocation inside it;
- 4 KiB section alignment, every section on a page;
- nothing after the last section but, once signed, the certificate table; no COFF symbol table;
- NX_COMPAT (DllCharacteristics 0x0100), and no section both writable and executable.

Usage: pe_layout_test.py VERSION IMAGE...     (prints one line per image; exit 1 on a fault)"""

import struct
import sys

SBAT = ("sbat,1,SBAT Version,sbat,1,https://github.com/rhboot/shim/blob/main/SBAT.md\n"
        "tovrime,1,tovrime,tovrime,{version},https://tovrime.invalid/\n")


def faults(path, version):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        return ["no MZ header"]
    pe, = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        return ["no PE signature"]
    count, = struct.unpack_from("<H", data, pe + 6)
    symbols_at, symbols = struct.unpack_from("<II", data, pe + 12)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    alignment, = struct.unpack_from("<I", data, optional + 32)
    dll, = struct.unpack_from("<H", data, optional + 70)
    directories = optional + (96 if magic == 0x10B else 112)
    directory_count, = struct.unpack_from("<I", data, directories - 4)
    relocations = (struct.unpack_from("<II", data, directories + 5 * 8)
                   if directory_count > 5 else (0, 0))
    sections = []
    for i in range(count):
        at = optional + optional_size + 40 * i
        name = data[at:at + 8].rstrip(b"\0").decode(errors="replace")
        vsize, va, raw_size, raw_at = struct.unpack_from("<IIII", data, at + 8)
        flags, = struct.unpack_from("<I", data, at + 36)
        sections.append((name, vsize, va, raw_size, raw_at, flags))

    found = []
    if alignment != 4096:
        found.append(f"SectionAlignment {alignment:#x}")
    for name, vsize, va, raw_size, raw_at, flags in sections:
        if va % 4096:
            found.append(f"{name} at {va:#x}, off a 4 KiB page")
        if flags & 0x80000000 and flags & 0x20000000:
            found.append(f"{name} writable and executable")
    if not dll & 0x0100:
        found.append(f"DllCharacteristics {dll:#06x} without NX_COMPAT")
    if symbols_at or symbols:
        found.append(f"a COFF symbol table ({symbols} symbols at {symbols_at:#x})")
    end = max(raw_at + raw_size for _, _, _, raw_size, raw_at, _ in sections)
    # A signed image's certificate table (its file offset in the security directory) follows.
    certificates = (struct.unpack_from("<II", data, directories + 4 * 8)
                    if directory_count > 4 else (0, 0))
    if certificates[1] and certificates[0] == (end + 7) // 8 * 8:
        end = certificates[0] + certificates[1]
    if len(data) != end:
        found.append(f"{len(data) - end} bytes after the last section")

    sbat = [s for s in sections if s[0] == ".sbat"]
    if len(sbat) != 1:
        return found + [f"{len(sbat)} .sbat sections"]
    _, vsize, va, raw_size, raw_at, _ = sbat[0]
    want = SBAT.format(version=version).encode()
    if vsize > raw_size:
        found.append(f".sbat VirtualSize {vsize} beyond its {raw_size} raw bytes")
    if data[raw_at:raw_at + vsize] != want:
        found.append(f".sbat holds {data[raw_at:raw_at + vsize]!r}, not {want!r}")
    # The base relocation blocks: a page RVA and a block size, then 2-byte entries, type 0 padding.
    rva, size = relocations
    home = [s for s in sections if s[2] <= rva < s[2] + s[1]]
    if size and home:
        at = home[0][4] + rva - home[0][2]
        stop = at + size
        while at + 8 <= stop:
            page, block = struct.unpack_from("<II", data, at)
            if block < 8:
                break
            for (entry,) in struct.iter_unpack("<H", data[at + 8:at + block]):
                target = page + (entry & 0xFFF)
                if entry >> 12 and va <= target < va + vsize:
                    found.append(f"a base relocation at {target:#x}, inside .sbat")
            at += block
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip().split("\n\n")[-1])
    version = sys.argv[1]
    status = 0
    for path in sys.argv[2:]:
        found = faults(path, version)
        if found:
            status = 1
            print(f"FAIL {path}: " + "; ".join(found))
        else:
            print(f"ok   {path}: .sbat, 4 KiB pages, nothing after the last section, NX_COMPAT")
    return status


if __name__ == "__main__":
    sys.exit(main())
