#!/usr/bin/env python3
"""The BIOS program's scan beside a plain reader: tovrime.bin and reader.bin (the same boot code,
the same int 13h and FAT reader, pci.dbn read to its end in the scan's blocks and every byte
added in, four a step, nothing else) each booted by SeaBIOS from the same medium, qemu-system-i386 -M pc with
-icount shift=0,sleep=off -cpu pentium, the two taking turns. Both are built from the tree's own
sources with bench/bios/stamps.h, which writes the time-stamp counter at the entry and at the end
(under -icount, guest instructions) and the int 13h calls between, with the ticks spent inside
the BIOS's handler, to the debug console. A ratio is the program's count over the reader's of the
same pair; the median of the pairs is printed.

The media are scripts/boot-image's: the stick (tovrime-boot.img, an IDE disk) and the CD
(tovrime-boot.iso, an IDE CD, --media cd) with the long database (the real one repeated to --mib
MiB, the adapter's lines in its last copy), and the floppy (tovrime-floppy.img, drive A:), which holds one copy of the real database, rotated so
that the adapter's vendor comes last. The run fails only on a wrong result: a report whose name
rows differ from the Linux build's for the same bus, or a reader that did not read the whole
file or summed other bytes.

Usage: bios_bench.py --program DIR --reader DIR --efi DIR --linux TOVRIME --dbn PCI.DBN
       [--mib 40] [--pairs 5] [--media stick,cd,floppy]
  --program, --reader  scripts/bios-build's output of each, TOVRIME.EXE beside
  --efi                the UEFI images scripts/boot-image puts beside them
Needs root (unshare --mount), mtools, dosfstools, xorriso, qemu-system-x86 (SeaBIOS)."""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../tests/dos", "../tests/lib"]]
from dos_test import read_screen  # noqa: E402
from qemu_guest import Failure, Qmp, reap, repeated_database, run_linux  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
TIMEOUT = 1800  # seconds for one boot; 40 MiB through int 13h take about a minute under -icount
ADAPTER_VENDOR = b"8086"  # the e1000 each machine has
BLOCK = 16 * 1024  # the scan's block, and the reader's


def adapter_last(dbn, path):
    """The real database once, rotated at a vendor line so that the adapter vendor's entries come
    last: a floppy's pci.dbn whose scan reads nearly all of it. Returns its size."""
    lines = open(dbn, "rb").read().splitlines(keepends=True)
    start = next(i for i, line in enumerate(lines) if line.startswith(b"v " + ADAPTER_VENDOR))
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(b"v "))
    with open(path, "wb") as f:
        f.writelines(lines[end:] + lines[:end])
    return os.path.getsize(path)


def media(program_dir, efi, dbn, out, floppy_fits):
    """scripts/boot-image's three media with `dbn` into `out`. A database too large for a floppy
    ends the image script at the floppy, after the stick and the CD are whole: only there is
    that failure expected, and then only the stick and the CD are used."""
    done = subprocess.run([os.path.join(ROOT, "scripts", "boot-image"), out, "--efi", efi,
                           "--dbn", dbn, "--bios", program_dir],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0 and (floppy_fits or "do not fit on the floppy" not in done.stderr):
        raise Failure(f"scripts/boot-image {out}: {done.stderr.strip()}")


def block_sum(data):
    """What the reader adds up: each 16 KiB block as 4-byte little-endian words, its last few
    bytes padded with zeros, modulo 2**32."""
    total = 0
    for at in range(0, len(data), BLOCK):
        block = data[at:at + BLOCK]
        block += bytes(-len(block) % 4)
        total += sum(struct.unpack(f"<{len(block) // 4}I", block))
    return total & 0xFFFFFFFF


def fields(line):
    return {key: int(value, 16) for key, value in
            (part.split("=", 1) for part in line.split() if "=" in part)}


def boot(medium, image, work):
    """One boot to the stamps' line: (the line's fields, the screen, the bus)."""
    debug = os.path.join(work, "debug.txt")
    qmp_path = os.path.join(work, "qmp.sock")
    for path in (debug, qmp_path):
        if os.path.exists(path):
            os.remove(path)
    drive = {
        "stick": ["-drive", f"file={image},if=ide,format=raw,index=0,snapshot=on", "-boot", "c"],
        "cd": ["-drive", f"file={image},if=ide,format=raw,index=0,media=cdrom,readonly=on",
               "-boot", "d"],
        "floppy": ["-drive", f"file={image},if=floppy,format=raw,index=0,snapshot=on",
                   "-boot", "a"],
    }[medium]
    command = ["qemu-system-i386", "-M", "pc", "-accel", "tcg", "-cpu", "pentium",
               "-icount", "shift=0,sleep=off", "-m", "32", "-nodefaults", "-nic", "none",
               "-vga", "std", "-display", "none", *drive, "-device", "e1000",
               "-debugcon", f"file:{debug}", "-qmp", f"unix:{qmp_path},server=on,wait=off"]
    deadline = time.monotonic() + TIMEOUT
    qemu = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        qmp = Qmp(qmp_path, deadline)
        while True:
            text = open(debug, "rb").read().decode("ascii", "replace") \
                if os.path.exists(debug) else ""
            line = next((l for l in text.splitlines(keepends=True)
                         if l.startswith("bench ") and l.endswith("\n")), None)
            if line:
                break
            if time.monotonic() > deadline or qemu.poll() is not None:
                raise Failure(f"the {medium} boot did not finish: {text[-300:]!r}")
            time.sleep(0.2)
        screen, _ = read_screen(qmp, work)
        bus = qmp.bus_and_quit()
    finally:
        reap(qemu)
    return line, screen, bus


def measure(medium, images, dbn, args, work):
    """The pairs on one medium; returns the problems found."""
    size = os.path.getsize(dbn)
    want_sum = block_sum(open(dbn, "rb").read())
    problems = []
    counts = {"program": [], "reader": []}
    for pair in range(args.pairs):
        for name in ("program", "reader"):
            line, screen, bus = boot(medium, images[name], work)
            got = fields(line)
            counts[name].append(got)
            if name == "reader":
                if not line.startswith("bench reader read=") or got["read"] != size or \
                        got["sum"] != want_sum:
                    problems.append(f"{medium}: the reader said {line.strip()!r}, not {size:08X} "
                                    f"bytes summing to {want_sum:08X}")
            elif pair == 0:
                linux_out, _ = run_linux(args.linux, bus, dbn, screen.width,
                                         tempfile.mkdtemp(dir=work))
                want = [l.encode("cp437") for l in linux_out.split("\n")
                        if l.startswith(("PCI vendor:", "PCI device:"))]
                have = [row.rstrip() for row in screen.rows
                        if row.startswith((b"PCI vendor:", b"PCI device:"))]
                if len(want) != 2 or have != want:
                    shown = "\n".join("  |" + r.decode("cp437").rstrip() for r in screen.rows)
                    problems.append(f"{medium}: name rows {have}, not {want}\n  screen:\n{shown}")
    if problems:
        print(f"bios {medium}: a wrong result, no figures")
        return problems
    total = {name: [c["end"] - c["start"] for c in counts[name]] for name in counts}
    inside = {name: [c["inside"] for c in counts[name]] for name in counts}
    calls = {name: statistics.median(c["calls"] for c in counts[name]) for name in counts}
    ratios = [t / r for t, r in zip(total["program"], total["reader"])]
    outside = {name: [t - i for t, i in zip(total[name], inside[name])] for name in counts}
    mi = lambda values: statistics.median(values) / 1e6  # noqa: E731
    print(f"bios {medium}: {size} bytes of pci.dbn, {args.pairs} pairs")
    for name in ("program", "reader"):
        print(f"bios {medium} {name}: {mi(total[name]):.1f} M instructions, of which "
              f"{mi(inside[name]):.1f} M inside int 13h ({calls[name]:.0f} calls, "
              f"{calls[name] / (size / BLOCK):.2f} a {BLOCK // 1024} KiB block), "
              f"{mi(outside[name]):.1f} M outside")
    extra = statistics.median((t - r) / size for t, r in zip(total["program"], total["reader"]))
    print(f"bios {medium}: ratio program/reader {statistics.median(ratios):.3f} "
          f"(pairs {min(ratios):.3f}-{max(ratios):.3f}), {extra:.2f} more a byte; outside "
          f"int 13h {statistics.median(o / r for o, r in zip(outside['program'], outside['reader'])):.2f}"
          f" times the reader's; int 13h {statistics.median(inside['reader']) / size:.2f} a byte")
    opening = [c["open"] for c in counts["reader"]]
    print(f"bios {medium}: the reader's open (the volume, the path, the chain checked) "
          f"{mi(opening):.2f} M")
    touch = [c["touch"] for c in counts["reader"]]
    bare = [t - a for t, a in zip(total["reader"], touch)]
    print(f"bios {medium}: the reader's adding up {mi(touch):.1f} M ({statistics.median(touch) / size:.2f} "
          f"a byte); beside the reader without it ({mi(bare):.1f} M) the program's ratio is "
          f"{statistics.median(t / b for t, b in zip(total['program'], bare)):.3f}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    for option in ("--program", "--reader", "--efi", "--linux", "--dbn"):
        parser.add_argument(option, required=True)
    parser.add_argument("--mib", type=int, default=40)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--media", default="stick,cd,floppy")
    args = parser.parse_args()
    for name in ("program", "reader", "efi", "linux", "dbn"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    work = tempfile.mkdtemp(prefix="tovrime-bios-bench-")
    try:
        problems = []
        for medium in args.media.split(","):
            dbn = os.path.join(work, f"{medium}.dbn")
            if medium in ("stick", "cd"):
                repeated_database(args.dbn, args.mib, dbn)
                image = "tovrime-boot.img" if medium == "stick" else "tovrime-boot.iso"
            elif medium == "floppy":
                adapter_last(args.dbn, dbn)
                image = "tovrime-floppy.img"
            else:
                raise Failure(f"no medium {medium!r}: stick, cd or floppy")
            images = {}
            for name in ("program", "reader"):
                out = os.path.join(work, f"{medium}-{name}")
                media(getattr(args, name), args.efi, dbn, out, medium == "floppy")
                images[name] = os.path.join(out, image)
            problems += measure(medium, images, dbn, args, work)
        if problems:
            print("bios benchmark: wrong result: " + "; ".join(problems), file=sys.stderr)
            return 1
        return 0
    except Failure as e:
        print(f"bios benchmark: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
