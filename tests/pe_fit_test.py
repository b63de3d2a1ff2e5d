#!/usr/bin/env python3
"""scripts/efi-pe-fit on a small PE32+ image as objcopy makes them (.text, .data, a COFF symbol
table behind the last section) and an ELF whose one relocation gnu-efi would apply: the fitted
image passes tests/pe_layout_test.py, and what cannot be made right is refused with its reason.

Usage: pe_fit_test.py"""

import os
import struct
import subprocess
import sys
import tempfile

from pe_layout_test import faults

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEXT, DATA = 0x60000020, 0xC0000040  # code, execute, read / initialised data, read, write


def pe_image(alignment=0x1000, data_flags=DATA, after_table=b""):
    optional = bytearray(240)
    struct.pack_into("<H", optional, 0, 0x20B)
    struct.pack_into("<II", optional, 32, alignment, 0x200)
    struct.pack_into("<II", optional, 56, 0x3000, 0x200)  # SizeOfImage, SizeOfHeaders
    struct.pack_into("<H", optional, 68, 10)
    struct.pack_into("<I", optional, 108, 16)
    sections = (struct.pack("<8sIIIIIIHHI", b".text", 0x180, 0x1000, 0x200, 0x200, 0, 0, 0, 0,
                            TEXT) +
                struct.pack("<8sIIIIIIHHI", b".data", 0x40, 0x2000, 0x200, 0x400, 0, 0, 0, 0,
                            data_flags))
    headers = (b"MZ" + bytes(58) + struct.pack("<I", 0x40) + b"PE\0\0" +
               struct.pack("<HHIIIHH", 0x8664, 2, 0, 0x600, 4, 240, 0x206) + optional +
               sections + after_table)
    headers += bytes(0x200 - len(headers))
    return headers + b"\x90" * 0x200 + b"\x01" * 0x200 + b"symbols and their strings"


def elf_with_relocation(address):
    """ELF64: a header, one RELA entry (R_X86_64_RELATIVE at `address`), two section headers."""
    rela = struct.pack("<QQq", address, 8, 0)
    shoff = 64 + len(rela)
    header = (b"\x7fELF\x02\x01\x01" + bytes(9) +
              struct.pack("<HHIQQQIHHHHHH", 3, 62, 1, 0, 0, shoff, 0, 64, 0, 0, 64, 2, 0))
    null = bytes(64)
    section = struct.pack("<IIQQQQIIQQ", 0, 4, 2, 0, 64, len(rela), 0, 0, 8, 24)
    return header + rela + null + section


CASES = [
    # name, image, relocated address, the refusal (None: fitted)
    ("objcopy's layout", pe_image(), 0x2008, None),
    ("a relocation in .text", pe_image(), 0x1010, "lands in .text, which is not writable"),
    ("a writable and executable .data", pe_image(data_flags=DATA | 0x20000000), 0x2008,
     "section .data is writable and executable"),
    ("512-byte section alignment", pe_image(alignment=0x200), 0x2008,
     "section alignment 0x200, not 4 KiB"),
    ("code after the section table", pe_image(after_table=b"\xcc" * 40), 0x2008,
     "the bytes after the section table are in use"),
]


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name, image, address, refusal in CASES:
            path, elf = os.path.join(work, "image.efi"), os.path.join(work, "image.so")
            with open(path, "wb") as f:
                f.write(image)
            with open(elf, "wb") as f:
                f.write(elf_with_relocation(address))
            result = subprocess.run([os.path.join(ROOT, "scripts", "efi-pe-fit"), path, elf,
                                     "9.8.7", "https://tovrime.invalid/", "--nx"],
                                    capture_output=True, text=True)
            if refusal is None:
                problem = (result.stderr.strip() if result.returncode else
                           "; ".join(faults(path, "9.8.7")))
            else:
                problem = "" if result.returncode and refusal in result.stderr else (
                    f"exit {result.returncode}, {result.stderr.strip()!r}, not {refusal!r}")
            if problem:
                failed += 1
                print(f"FAIL {name}: {problem}")
            else:
                print(f"ok   {name}: " + (f"refused, {refusal}" if refusal else "fitted"))
    print(f"pe-fit-test: {len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
