#!/usr/bin/env python3
"""What a BIOS needs of the media scripts/boot-image makes, read back from their bytes: the stick's
and the ISO's MBR with exactly one active partition, of a non-zero type, and the EFI system
partition of type EFh; the sectors our MBR code loads holding tovrime.bin; the ISO's first
(default) El Torito entry the BIOS's, no emulation, 4 sectors loaded, its boot information table
filled and tovrime.bin after its loader, the EFI entry after it; the floppy's BPB for 2880 sectors,
media F0h, with tovrime.bin in its reserved sectors; `fsck.fat -n` on every FAT.

Usage: boot_media_check.py --stick IMG --iso ISO --floppy IMG --program TOVRIME.BIN"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

SECTOR = 512
CD_SECTOR = 2048


class Failure(Exception):
    pass


def partitions(data, name):
    """The MBR's four entries as (active flag, type, first LBA, sectors), the empty ones left out."""
    if data[510:512] != b"\x55\xAA":
        raise Failure(f"{name}: no 55AAh at the end of the MBR")
    found = []
    for i in range(4):
        flag, kind, start, count = struct.unpack_from("<B3xB3xII", data, 446 + 16 * i)
        if flag not in (0x00, 0x80):
            raise Failure(f"{name}: partition {i + 1} has the active flag {flag:#04x}")
        if kind != 0 or count != 0:
            found.append((flag, kind, start, count))
    return found


def check_mbr(data, name, program):
    """Returns the EFI system partition's (first LBA, sectors)."""
    table = partitions(data, name)
    active = [p for p in table if p[0] == 0x80]
    if len(active) != 1 or active[0][1] == 0:
        raise Failure(f"{name}: not exactly one active partition of a non-zero type: {table}")
    esps = [p for p in table if p[1] == 0xEF]
    if len(esps) != 1:
        raise Failure(f"{name}: not one EFI system partition of type EFh: {table}")
    lba, count = struct.unpack_from("<IH", data, 0x1B0)
    if count != (len(program) + SECTOR - 1) // SECTOR:
        raise Failure(f"{name}: the MBR code loads {count} sectors, tovrime.bin has {len(program)} bytes")
    if data[lba * SECTOR:lba * SECTOR + len(program)] != program:
        raise Failure(f"{name}: the {count} sectors from LBA {lba} are not tovrime.bin")
    # On the stick before the partition; on the ISO inside its file system, never in the ESP.
    for _, kind, start, size in table:
        if (kind == 0xEF or name.endswith(".img")) and start < lba + count and lba < start + size:
            raise Failure(f"{name}: tovrime.bin's sectors lie inside a partition")
    return esps[0][2], esps[0][3]


def fsck(data, name):
    with tempfile.NamedTemporaryFile(prefix="tovrime-fat-") as f:
        f.write(data)
        f.flush()
        run = subprocess.run(["fsck.fat", "-n", f.name], capture_output=True, text=True)
    if run.returncode != 0:
        raise Failure(f"{name}: fsck.fat -n: {run.stdout}{run.stderr}")


def check_el_torito(data, name, program):
    record = data[17 * CD_SECTOR:18 * CD_SECTOR]
    if record[:7] != b"\x00CD001\x01" or not record[7:39].startswith(b"EL TORITO SPECIFICATION"):
        raise Failure(f"{name}: sector 17 is no El Torito boot record")
    catalog = data[struct.unpack_from("<I", record, 0x47)[0] * CD_SECTOR:][:CD_SECTOR]
    if catalog[0] != 1 or catalog[30:32] != b"\x55\xAA":
        raise Failure(f"{name}: the boot catalog has no validation entry")
    if catalog[1] != 0:
        raise Failure(f"{name}: the default entry is for platform {catalog[1]:#04x}, not x86 (BIOS)")
    indicator, media, count, rba = struct.unpack_from("<BB4xHI", catalog, 32)
    if indicator != 0x88 or media != 0 or count != 4:
        raise Failure(f"{name}: the default entry is not a bootable no-emulation image of 4 sectors")
    header, platform = catalog[64], catalog[65]
    efi = catalog[96]
    if header not in (0x90, 0x91) or platform != 0xEF or efi != 0x88:
        raise Failure(f"{name}: no bootable EFI entry after the BIOS's")
    image = data[rba * CD_SECTOR:]
    table_lba, length = struct.unpack_from("<II", image, 12)
    if table_lba != rba or length != CD_SECTOR + (len(program) + CD_SECTOR - 1) // CD_SECTOR * CD_SECTOR:
        raise Failure(f"{name}: the boot information table says LBA {table_lba}, {length} bytes")
    if image[CD_SECTOR:CD_SECTOR + len(program)] != program:
        raise Failure(f"{name}: the boot image does not hold tovrime.bin after its loader")


def check_floppy(data, name, program):
    if len(data) != 2880 * SECTOR or data[510:512] != b"\x55\xAA":
        raise Failure(f"{name}: not a 1.44 MB boot sector")
    size, _, reserved, fats, _, total, media, _, per_track, heads = struct.unpack_from(
        "<HBHBHHBHHH", data, 11)
    if (size, total, media, per_track, heads) != (512, 2880, 0xF0, 18, 2) or fats < 1:
        raise Failure(f"{name}: the BPB is not a 1.44 MB floppy's: {size} bytes a sector, "
                      f"{total} sectors, media {media:#04x}, {per_track} a track, {heads} heads")
    if reserved != 1 + (len(program) + SECTOR - 1) // SECTOR:
        raise Failure(f"{name}: {reserved} reserved sectors for tovrime.bin of {len(program)} bytes")
    if data[SECTOR:SECTOR + len(program)] != program:
        raise Failure(f"{name}: the reserved sectors do not hold tovrime.bin")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--stick", "--iso", "--floppy", "--program"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    with open(args.program, "rb") as f:
        program = f.read()
    try:
        for path in (args.stick, args.iso):
            with open(path, "rb") as f:
                data = f.read()
            name = os.path.basename(path)
            start, count = check_mbr(data, name, program)
            fsck(data[start * SECTOR:(start + count) * SECTOR], f"{name}'s EFI system partition")
        check_el_torito(data, os.path.basename(args.iso), program)
        with open(args.floppy, "rb") as f:
            data = f.read()
        check_floppy(data, os.path.basename(args.floppy), program)
        fsck(data, os.path.basename(args.floppy))
    except Failure as failure:
        print(f"boot-media-check: {failure}", file=sys.stderr)
        return 1
    print("boot-media-check: one active MBR partition and the ESP of type EFh on the stick and "
          "the ISO, the BIOS entry first in El Torito, the floppy's BPB, every FAT sound")
    return 0


if __name__ == "__main__":
    sys.exit(main())
