#!/usr/bin/env python3
"""The DOS scan beside a plain reader: TOVRIME.EXE and READER.COM (INT 21h 3Fh to the end of the
file, nothing else) take turns on one large PCI.DBN on a virtio-blk C: under FreeDOS, in one boot
of qemu-system-i386 with -icount shift=0,sleep=off -cpu pentium. TSC.COM reads the time-stamp
counter before and after each run; under -icount it counts the guest's instructions, so the
figures hold on a loaded host. Each ratio is a program's count over the reader's of the same
pair, and the median of the pairs is printed. The run fails only on a wrong result: a report
whose name rows differ from the Linux build's for the same bus, or a reader that did not read
the whole file.

Usage: dos_bench.py IMAGE --exe NAME=TOVRIME.EXE [--exe ...] --helpers DIR --linux TOVRIME
       --dbn PCI.DBN [--mib 40] [--pairs 5] [--reader-kib 16]
Needs root (unshare --mount), mtools, qemu-system-x86, util-linux (sfdisk)."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../tests/dos", "../tests/lib"]]
from dos_test import config_sys, crlf, hard_disk, Case  # noqa: E402
from qemu_guest import (Failure, Qmp, mcopy, read_screen, reap, repeated_database,  # noqa: E402
                        run_linux)

TIMEOUT = 1800  # seconds for the whole boot; a 40 MiB scan takes a few seconds under -icount


def autoexec(programs, pairs, reader_kib):
    lines = ["@ECHO OFF", "C:", "CLS"]
    for pair in range(pairs):
        for n, _ in enumerate(programs):
            for name, command in ((f"T{n}", f"T{n}"), ("R", f"READER {reader_kib}")):
                lines += [f"TSC {pair} {name} start", command, f"TSC {pair} {name} end"]
    lines.append("A:\\REPORT rc=0")
    return crlf(lines)


def run(args, work):
    image = os.path.join(work, "boot.img")
    shutil.copyfile(args.image, image)
    os.chmod(image, 0o644)
    programs = [named.split("=", 1) for named in args.exe]
    for name, data in (("CONFIG.SYS", config_sys(Case("bench", []))),
                       ("AUTOEXEC.BAT", autoexec(programs, args.pairs, args.reader_kib))):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        mcopy(image, path, name)
    mcopy(image, os.path.join(args.helpers, "REPORT.COM"), "REPORT.COM")
    big = os.path.join(work, "PCI.DBN")
    size = repeated_database(args.dbn, args.mib, big)
    files = [("PCI.DBN", big), ("READER.COM", os.path.join(args.helpers, "READER.COM")),
             ("TSC.COM", os.path.join(args.helpers, "TSC.COM"))]
    files += [(f"T{n}.EXE", path) for n, (_, path) in enumerate(programs)]
    disk = os.path.join(work, "disk.img")
    # Large enough for the files, and never below 32 MiB.
    mib = sum(os.path.getsize(source) for _, source in files) // (1 << 20) + 16
    hard_disk(disk, files, max(32, mib))
    debug = os.path.join(work, "debug.txt")
    qmp_path = os.path.join(work, "qmp.sock")
    command = ["qemu-system-i386", "-M", "pc", "-accel", "tcg", "-cpu", "pentium",
               "-icount", "shift=0,sleep=off", "-m", "32", "-nodefaults", "-nic", "none",
               "-vga", "std", "-display", "none",
               "-drive", f"file={image},if=floppy,format=raw,index=0",
               "-drive", f"if=none,id=c,file={disk},format=raw",
               "-device", "virtio-blk-pci,drive=c", "-boot", "a", "-device", "e1000",
               "-debugcon", f"file:{debug}", "-qmp", f"unix:{qmp_path},server=on,wait=off"]
    started = time.monotonic()
    deadline = started + TIMEOUT
    qemu = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        qmp = Qmp(qmp_path, deadline)
        while True:
            text = open(debug, "rb").read().decode("ascii", "replace") \
                if os.path.exists(debug) else ""
            if " rc=" in text:
                break
            if time.monotonic() > deadline or qemu.poll() is not None:
                raise Failure(f"the benchmark's boot did not finish: {text[-300:]!r}")
            time.sleep(0.2)
        screen, _ = read_screen(qmp, work)
        bus = qmp.bus_and_quit()
    finally:
        reap(qemu)
    return programs, size, text, screen, bus, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("image")
    parser.add_argument("--exe", action="append", required=True, help="NAME=TOVRIME.EXE")
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--linux", required=True)
    parser.add_argument("--dbn", required=True)
    parser.add_argument("--mib", type=int, default=40)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--reader-kib", type=int, default=16)
    args = parser.parse_args()
    for name in ("image", "helpers", "linux", "dbn"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    args.exe = [f"{n}={os.path.abspath(p)}" for n, p in (named.split("=", 1) for named in args.exe)]
    work = tempfile.mkdtemp(prefix="tovrime-dos-bench-")
    try:
        programs, size, text, screen, bus, elapsed = run(args, work)
        problems = []
        reads = [line.split()[1] for line in text.splitlines() if line.startswith(" read")]
        if len(reads) != args.pairs * len(programs) or any(r != "%08X" % size for r in reads):
            problems.append(f"the reader read {reads}, not {size:08X} bytes each time")
        linux_out, _ = run_linux(args.linux, bus, args.dbn, screen.width, work)
        want = [line.encode("cp437") for line in linux_out.split("\n")
                if line.startswith(("PCI vendor:", "PCI device:"))]
        got = [row.rstrip() for row in screen.rows if row.startswith((b"PCI vendor:", b"PCI device:"))]
        if len(want) != 2 or not got or any(row != want[i % 2] for i, row in enumerate(got)):
            problems.append(f"name rows {got}, not {want} (Linux: {linux_out!r})")
        stamps = {}
        for line in text.splitlines():
            parts = line.split()
            if len(parts) == 4 and parts[2] in ("start", "end"):
                stamps[(int(parts[0]), parts[1], parts[2])] = int(parts[3], 16)
        count = {key[:2]: stamps[key[:2] + ("end",)] - stamps[key]
                 for key in stamps if key[2] == "start"}
        print(f"dos: {size} bytes of PCI.DBN on a virtio-blk C:, {args.pairs} pairs, "
              f"reader in {args.reader_kib} KiB blocks, boot {elapsed:.0f} s")
        reader = [count[(p, "R")] for p in range(args.pairs)]
        for n, (name, _) in enumerate(programs):
            own = [count[(p, f"T{n}")] for p in range(args.pairs)]
            ratios = [t / r for t, r in zip(own, reader)]
            # Instructions a byte beyond the reader's: what the scan adds to reading the file.
            extra = statistics.median((t - r) / size for t, r in zip(own, reader))
            print(f"dos {name}: {statistics.median(own) / 1e6:.1f} M instructions against the "
                  f"reader's {statistics.median(reader) / 1e6:.1f} M; ratio {statistics.median(ratios):.2f} "
                  f"(pairs {min(ratios):.2f}-{max(ratios):.2f}), {extra:.2f} more a byte")
        if problems:
            shown = "\n".join("  |" + r.decode("cp437").rstrip() for r in screen.rows)
            print("dos benchmark: wrong result: " + "; ".join(problems) + "\n  screen:\n" + shown,
                  file=sys.stderr)
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
