#!/usr/bin/env python3
"""scripts/lib/efi-pe on small ELF executables made here, each laid out as src/uefi/image.lds lays
out the program (code, constants with the relocation table and dynamic section, data with a
zero-filled tail):
- a 64-bit x86-64 and a 32-bit IA-32 one become images that pass tests/uefi/pe_layout_test.py, with a
  section per segment and its rights, each relocation's value written in and a DIR64 or HIGHLOW
  base relocation for it, SOURCE_DATE_EPOCH as the time stamp and a checksum that holds;
- what the firmware could not run as linked is refused with its reason, and no image is left.

Usage: efi_pe_test.py"""

import os
import struct
import subprocess
import sys
import tempfile

from pe_layout_test import faults

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PF_X, PF_W, PF_R = 1, 2, 4
PT_LOAD, PT_DYNAMIC, PT_TLS = 1, 2, 7
CODE, RODATA, DATA = 0x1000, 0x2000, 0x3000
FILE = 0x10000  # a segment's file offset less its address
EPOCH = 1767225600
VERSION = "9.8.7"


def elf(wide=True, machine=62, kind=3, relocations=((DATA + 8, 8, CODE + 4),), tags=(),
        loads=None, tls=False, entry=CODE):
    """An ELF executable: code at 0x1000, the relocation table and dynamic section at 0x2000,
    32 data bytes (of 64 in memory) at 0x3000. RELA entries on 64-bit machines, REL on 32-bit
    ones (the addend then goes into the data, where a linker for REL leaves it)."""
    data = bytearray(range(32))
    table = bytearray()
    for offset, rtype, addend in relocations:
        if wide:
            table += struct.pack("<QQq", offset, rtype, addend)
        else:
            table += struct.pack("<II", offset, rtype)
            if DATA <= offset < DATA + 28:
                struct.pack_into("<I", data, offset - DATA, addend)
    pair = "<qQ" if wide else "<iI"
    tag_list = ([(7, RODATA), (8, len(table)), (9, 24)] if wide else
                [(17, RODATA), (18, len(table)), (19, 8)]) + list(tags) + [(0, 0)]
    dynamic_at = RODATA + len(table)
    rodata = bytes(table) + b"".join(struct.pack(pair, t, v) for t, v in tag_list)
    if loads is None:
        loads = [(PF_R | PF_X, CODE, b"\xc3" * 16, 16), (PF_R | PF_W, DATA, bytes(data), 64)]
    loads = sorted(loads + [(PF_R, RODATA, rodata, len(rodata))], key=lambda load: load[1])
    headers = [(PT_LOAD, flags, vaddr, len(body), memsz) for flags, vaddr, body, memsz in loads]
    headers.append((PT_DYNAMIC, PF_R, dynamic_at, len(rodata) - len(table),
                    len(rodata) - len(table)))
    if tls:
        headers.append((PT_TLS, PF_R, DATA, 8, 8))
    size, phsize = (64, 56) if wide else (52, 32)
    if wide:
        header = struct.pack("<4sBBB9xHHIQQQIHHHHHH", b"\x7fELF", 2, 1, 1, kind, machine, 1,
                             entry, size, 0, 0, size, phsize, len(headers), 64, 0, 0)
    else:
        header = struct.pack("<4sBBB9xHHIIIIIHHHHHH", b"\x7fELF", 1, 1, 1, kind, machine, 1,
                             entry, size, 0, 0, size, phsize, len(headers), 40, 0, 0)
    image = bytearray(header)
    for ptype, flags, vaddr, filesz, memsz in headers:
        if wide:
            image += struct.pack("<IIQQQQQQ", ptype, flags, FILE + vaddr, vaddr, vaddr, filesz,
                                 memsz, 0x1000)
        else:
            image += struct.pack("<IIIIIIII", ptype, FILE + vaddr, vaddr, vaddr, filesz, memsz,
                                 flags, 0x1000)
    for _, vaddr, body, _ in loads:  # each segment at FILE + its address
        image += bytes(FILE + vaddr - len(image)) + body
    return bytes(image)


def convert(work, elf_bytes):
    source, target = os.path.join(work, "in.elf"), os.path.join(work, "out.efi")
    with open(source, "wb") as f:
        f.write(elf_bytes)
    if os.path.exists(target):
        os.remove(target)
    result = subprocess.run([os.path.join(ROOT, "scripts", "lib", "efi-pe"), source, target, VERSION,
                             "https://tovrime.invalid/"], capture_output=True, text=True,
                            env=dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH)))
    image = None
    if os.path.exists(target):
        with open(target, "rb") as f:
            image = f.read()
    return result, target, image


def pe_checksum(image, field):
    total = 0
    padded = image + b"\0" * (len(image) % 2)
    for i in range(0, len(padded), 2):
        if field <= i < field + 4:
            continue
        total += padded[i] | padded[i + 1] << 8
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)


def read_pe(image):
    pe, = struct.unpack_from("<I", image, 0x3C)
    machine, count, stamp = struct.unpack_from("<HHI", image, pe + 4)
    optional_size, = struct.unpack_from("<H", image, pe + 20)
    optional = pe + 24
    magic, = struct.unpack_from("<H", image, optional)
    entry, = struct.unpack_from("<I", image, optional + 16)
    directories = optional + (112 if magic == 0x20B else 96)
    reloc_rva, reloc_size = struct.unpack_from("<II", image, directories + 5 * 8)
    sections = {}
    for i in range(count):
        at = optional + optional_size + 40 * i
        name = image[at:at + 8].rstrip(b"\0").decode()
        vsize, va, raw_size, raw_at = struct.unpack_from("<IIII", image, at + 8)
        flags, = struct.unpack_from("<I", image, at + 36)
        sections[name] = (va, vsize, image[raw_at:raw_at + raw_size], flags)
    return dict(machine=machine, stamp=stamp, magic=magic, entry=entry, sections=sections,
                checksum=struct.unpack_from("<I", image, optional + 64)[0],
                checksum_field=optional + 64, relocs=(reloc_rva, reloc_size))


def converted(wide, machine, magic, word, base_type):
    """A sound ELF, its image checked field by field; a list of what is wrong."""
    def check(work):
        result, path, image = convert(work, elf(wide=wide, machine=machine))
        if result.returncode:
            return [result.stderr.strip()]
        wrong = list(faults(path, VERSION))
        pe = read_pe(image)
        want = {"machine": machine_of[machine], "stamp": EPOCH, "magic": magic, "entry": CODE}
        wrong += [f"{k} {pe[k]:#x}, not {v:#x}" for k, v in want.items() if pe[k] != v]
        rights = {name: (va, flags) for name, (va, _, _, flags) in pe["sections"].items()}
        expected = {".text": (CODE, 0x60000020), ".rodata": (RODATA, 0x40000040),
                    ".data": (DATA, 0xC0000040), ".reloc": (0x4000, 0x42000040),
                    ".sbat": (0x5000, 0x40000040)}
        if rights != expected:
            wrong.append(f"sections {rights}, not {expected}")
            return wrong
        va, vsize, raw, _ = pe["sections"][".data"]
        if vsize != 64 or raw[:32] == bytes(range(32)):
            wrong.append(f".data VirtualSize {vsize}, relocated data unchanged")
        value = struct.unpack_from(word, raw, 8)[0]
        if value != CODE + 4 or raw[16:32] != bytes(range(16, 32)):
            wrong.append(f"the relocated word holds {value:#x}, not {CODE + 4:#x}")
        blocks = pe["sections"][".reloc"][2][:pe["relocs"][1]]
        if pe["relocs"] != (0x4000, 12) or blocks != struct.pack("<IIHH", DATA, 12,
                                                                  base_type << 12 | 8, 0):
            wrong.append(f"base relocations {pe['relocs']} {blocks.hex()}")
        if pe_checksum(image, pe["checksum_field"]) != pe["checksum"]:
            wrong.append(f"checksum {pe['checksum']:#x} does not hold")
        again = convert(work, elf(wide=wide, machine=machine))[2]
        if again != image:
            wrong.append("a second conversion gives other bytes")
        return wrong
    return check


machine_of = {62: 0x8664, 3: 0x014C}


def refused(reason, **elf_args):
    def check(work):
        result, _, image = convert(work, elf(**elf_args))
        if result.returncode == 0 or reason not in result.stderr or image is not None:
            return [f"exit {result.returncode}, {result.stderr.strip()!r}, image left: "
                    f"{image is not None}; wanted {reason!r}"]
        return []
    return check


CODE_LOAD = (PF_R | PF_X, CODE, b"\xc3" * 16, 16)
CASES = [
    ("x86-64: PE32+, DIR64", converted(True, 62, 0x20B, "<Q", 10)),
    ("IA-32: PE32, HIGHLOW", converted(False, 3, 0x10B, "<I", 3)),
    ("a writable and executable segment",
     refused("writable and executable", loads=[(PF_R | PF_W | PF_X, CODE, b"\xc3" * 16, 16)])),
    ("a segment off a page", refused("off a 4 KiB page", loads=[CODE_LOAD,
                                                                (PF_R, DATA + 8, b"x", 1)])),
    ("a segment over the headers", refused("overlaps the headers",
                                           loads=[(PF_R | PF_X, 0, b"\xc3", 1)], entry=0)),
    ("thread-local data", refused("thread-local data", tls=True)),
    ("packed relocations", refused("packed relocations", tags=[(36, DATA), (35, 8)])),
    ("a symbolic relocation (R_X86_64_64)",
     refused("relocation type 1 at 0x3008: only R_X86_64_RELATIVE is known",
             relocations=[(DATA + 8, 1, 0)])),
    ("a relocation in the zero-filled tail",
     refused("a relocation at 0x3028 outside the segments' file bytes",
             relocations=[(DATA + 40, 8, CODE)])),
    ("a static constructor", refused("a static constructor", tags=[(25, DATA), (27, 8)])),
    ("a relocation table outside the segments",
     refused("a relocation table outside the load segments", tags=[(7, 0x9000)])),
    ("an executable not position-independent", refused("not a position-independent", kind=2)),
    ("an ELF machine UEFI does not run (ARM)", refused("ELF machine 40", wide=False, machine=40)),
    ("an entry outside the code", refused("the entry 0x3000 is in no executable segment",
                                          entry=DATA)),
]


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name, check in CASES:
            wrong = check(work)
            failed += bool(wrong)
            print(f"FAIL {name}: " + "; ".join(wrong) if wrong else f"ok   {name}")
    print(f"efi-pe-test: {len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
