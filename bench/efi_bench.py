#!/usr/bin/env python3
"""The UEFI scan beside a plain reader: tovrime.efi and reader.efi (pci.dbn found as tovrime
finds it and read to its end in 128 KiB blocks, nothing else) take turns in one UEFI Shell
session under QEMU (TCG), x64 on OVMF and aa64 on AAVMF (ia32 on 32-bit OVMF on request), on one large pci.dbn in the shell's
current directory on a virtio-blk disk. Each run is timed on the host from the command's line end
to the next prompt; a ratio is tovrime's time over the reader's in the same pair, and the median
of the pairs is printed. The run fails only on a wrong result: a report that differs from the
Linux build's for the same bus, or a reader that did not read the whole file.

Usage: efi_bench.py --efi DIR --linux TOVRIME --dbn PCI.DBN [--arch x64|ia32|aa64 ...]
       [--mib 256] [--pairs 5] [--program NAME=DIR ...]
DIR holds tovrime-ARCH.efi and reader-ARCH.efi; each --program adds another build's
tovrime-ARCH.efi to the turns, under NAME (a build before a change, say).
Needs root (unshare --mount), mtools, qemu-system-x86, qemu-system-arm, ovmf, qemu-efi-aarch64."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../tests/uefi", "../tests/lib"]]
from efi_test import FIRMWARE, WORK_PROMPT, Serial, enter_work, fat_image, nic  # noqa: E402
from qemu_guest import (Failure, Qmp, aavmf_variables, copy_variables, reap,  # noqa: E402
                        repeated_database, run_linux)

RUN_WAIT = 600  # seconds for one run; 256 MiB take a few seconds under TCG


def session(arch, programs, args, work):
    emulator, code, vars_template, _, options = FIRMWARE[arch]
    big = os.path.join(work, "pci.dbn")
    size = repeated_database(args.dbn, args.mib, big)
    files = {"work/pci.dbn": big, f"tovrime/reader-{arch}.efi":
             os.path.join(args.efi, f"reader-{arch}.efi")}
    for name, directory in programs:
        files[f"tovrime/{name}-{arch}.efi"] = os.path.join(directory, f"tovrime-{arch}.efi")
    image = os.path.join(work, "fat.img")
    fat_image(image, files)
    variables = os.path.join(work, "vars.fd")
    if arch == "aa64":
        # The same machine as the matrix's aa64-e1000: an e1000 and the virtio disk.
        vars_template = aavmf_variables("aa64-e1000")
    copy_variables(vars_template, variables)
    qmp_path = os.path.join(work, "qmp.sock")
    # Debian's IA-32 firmware is the Secure Boot build, which needs SMM.
    machine = {"aa64": "virt", "ia32": "q35,smm=on"}.get(arch, "pc")
    command = [emulator, "-M", machine, "-accel", "tcg", "-m", "256", "-nodefaults",
               "-nic", "none", "-display", "none", "-serial", "stdio", "-monitor", "none",
               "-drive", f"if=pflash,format=raw,unit=0,readonly=on,file={code}",
               "-drive", f"if=pflash,format=raw,unit=1,file={variables}",
               "-drive", f"if=none,id=disk,format=raw,file={image}",
               "-qmp", f"unix:{qmp_path},server=on,wait=off", *options, *nic("e1000")]
    if arch == "aa64":
        command += ["-cpu", "cortex-a57", "-device", "virtio-blk-device,drive=disk"]
    else:
        command += ["-vga", "none", "-device", "virtio-blk-pci,drive=disk"]
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    serial = Serial(proc)
    times = {}
    outputs = {}
    try:
        enter_work(serial)
        for pair in range(args.pairs):
            for name in [name for name, _ in programs] + ["reader"]:
                line = f"\\tovrime\\{name}-{arch}.efi"
                serial.type(line)
                serial.wait_for(line)  # the shell's echo of what was typed
                started = time.monotonic()
                serial.type("\r")
                output = serial.wait_for(WORK_PROMPT, RUN_WAIT)
                times[(pair, name)] = time.monotonic() - started
                outputs[(pair, name)] = output.split("\n", 1)[1] if "\n" in output else output
        qmp = Qmp(qmp_path, time.monotonic() + 60)
        bus = qmp.bus_and_quit()
    finally:
        reap(proc)
    return size, times, outputs, bus


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--efi", required=True)
    parser.add_argument("--linux", required=True)
    parser.add_argument("--dbn", required=True)
    parser.add_argument("--arch", action="append", choices=sorted(FIRMWARE))
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--program", action="append", default=[], help="NAME=DIR")
    args = parser.parse_args()
    for name in ("efi", "linux", "dbn"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    programs = [("tovrime", args.efi)] + [
        (n, os.path.abspath(d)) for n, d in (p.split("=", 1) for p in args.program)]
    status = 0
    for arch in args.arch or ["x64", "aa64"]:
        work = tempfile.mkdtemp(prefix=f"tovrime-efi-bench-{arch}-")
        try:
            size, times, outputs, bus = session(arch, programs, args, work)
            linux, _ = run_linux(args.linux, bus, args.dbn, 80, work)
            problems = []
            for (pair, name), output in sorted(outputs.items()):
                if name == "reader":
                    if output.strip() != "read %08X" % size:
                        problems.append(f"reader, pair {pair}: {output.strip()!r}")
                elif output != linux:
                    problems.append(f"{name}, pair {pair}: {output!r}, not {linux!r}")
            reader = [times[(p, "reader")] for p in range(args.pairs)]
            print(f"efi {arch}: {size} bytes of pci.dbn on virtio-blk, {args.pairs} pairs in one "
                  f"Shell session; the reader {statistics.median(reader):.2f} s "
                  f"({size / statistics.median(reader) / 1e6:.0f} MB/s)")
            for name, _ in programs:
                own = [times[(p, name)] for p in range(args.pairs)]
                ratios = [t / r for t, r in zip(own, reader)]
                print(f"efi {arch} {name}: {statistics.median(own):.2f} s "
                      f"({size / statistics.median(own) / 1e6:.0f} MB/s); ratio "
                      f"{statistics.median(ratios):.2f} (pairs {min(ratios):.2f}-{max(ratios):.2f})")
            if problems:
                print(f"efi {arch} benchmark: wrong result: " + "; ".join(problems),
                      file=sys.stderr)
                status = 1
        except Failure as error:
            print(f"efi {arch} benchmark: {error}", file=sys.stderr)
            status = 1
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
