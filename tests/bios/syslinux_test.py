#!/usr/bin/env python3
"""The BIOS program started by SYSLINUX (Debian's syslinux, a loader of another family than
GRUB) from an MBR stick: syslinux's mbr.bin, one active FAT16 partition holding SYSLINUX,
syslinux.cfg, tovrime.bin, pci.dbn as INITRD.DBN and, as \\PCI.DBN, another database that names
the e1000 otherwise. Under SeaBIOS on pc, its menu on the serial console:
- LABEL probe, the entry probe (tests/bios/linux16) with the initrd: the state SYSLINUX starts it in
  (type_of_loader 3xh); its int 19h brings SYSLINUX back;
- LABEL tovrime, LINUX and INITRD: the Linux build's report with the initrd's database, the
  prompt, a key back to SYSLINUX;
- LABEL stick, LINUX alone: the stick's own \\PCI.DBN, read as the media's boot reads it.
LINUX, not KERNEL: SYSLINUX takes a KERNEL file named .bin for a boot sector.

Usage: syslinux_test.py --linux TOVRIME --program TOVRIME.BIN --database PCI.DBN --probe PROBE
(needs syslinux, syslinux-common, mtools, dosfstools, fdisk, qemu-system-x86, util-linux for
the Linux build's namespace; as root)"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../lib"]]
from boot_menu_bios_test import WAIT, Machine, compare_report, probe_state  # noqa: E402
from qemu_guest import Failure, run_linux  # noqa: E402

CONFIG = """SERIAL 0 115200
PROMPT 1
TIMEOUT 0
LABEL probe
  LINUX /probe.bin
  INITRD /initrd.dbn
LABEL tovrime
  LINUX /tovrime.bin
  INITRD /initrd.dbn
LABEL stick
  LINUX /tovrime.bin
"""
STICK_DATABASE = b"v 8086 Vendor of the stick\r\nd 8086100e Device of the stick\r\n"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True)


def stick(args, work):
    image = os.path.join(work, "stick.img")
    run("truncate", "-s", "64M", image)
    subprocess.run(["sfdisk", "-q", image], input=b"label: dos\nstart=1M, type=e, bootable\n",
                   check=True)
    run("dd", "if=/usr/lib/syslinux/mbr/mbr.bin", f"of={image}", "bs=440", "count=1",
        "conv=notrunc", "status=none")
    run("mkfs.fat", "-F", "16", "--offset", "2048", image, str((63 << 20) // 1024))
    # Through mtools, unmounted: this kernel refuses writes to a mounted device's boot sector.
    run("syslinux", "--install", "--offset", str(1 << 20), image)
    files = {"syslinux.cfg": CONFIG.encode(), "PCI.DBN": STICK_DATABASE}
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    copies = [(os.path.join(work, "syslinux.cfg"), "syslinux.cfg"),
              (os.path.join(work, "PCI.DBN"), "PCI.DBN"), (args.program, "tovrime.bin"),
              (args.database, "initrd.dbn"), (args.probe, "probe.bin")]
    for source, name in copies:
        run("mcopy", "-i", image + "@@1M", source, "::/" + name)
    return image


def check(args, work):
    image = stick(args, work)
    machine = Machine("pc", image, os.path.join(work, "machine"))
    try:
        started = time.monotonic()
        machine.serial.wait_for("boot:", WAIT)
        machine.serial.type("probe\r")
        probed = probe_state(machine, 0x3, os.path.getsize(args.database))
        machine.serial.wait_for("boot:", WAIT)
        print(f"ok   SYSLINUX: LINUX and INITRD start the probe: {probed}", flush=True)
        bus = None
        for label, database, what in (
                ("tovrime", args.database, "the initrd's database"),
                ("stick", os.path.join(work, "PCI.DBN"), "the stick's \\PCI.DBN")):
            machine.serial.type(label + "\r")
            rows, elapsed = machine.wait_for_prompt()
            bus = bus or machine.qmp.command("query-pci")
            linux_out, _ = run_linux(args.linux, bus, database, 80, os.path.join(work, label))
            compare_report(rows, linux_out)
            machine.key()
            machine.serial.wait_for("boot:", WAIT)
            print(f"ok   SYSLINUX: LABEL {label}: the Linux build's report with {what}, the "
                  f"prompt, a key back to SYSLINUX; label to prompt {elapsed:.1f} s", flush=True)
        print(f"ok   SYSLINUX: {time.monotonic() - started:.1f} s in all", flush=True)
    finally:
        machine.close()


def main():
    parser = argparse.ArgumentParser()
    for name in ("--linux", "--program", "--database", "--probe"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    for name in ("linux", "program", "database", "probe"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    work = tempfile.mkdtemp(prefix="tovrime-syslinux-")
    try:
        check(args, work)
    except (Failure, subprocess.CalledProcessError) as error:
        detail = getattr(error, "stderr", b"") or b""
        print(f"FAIL syslinux-test: {error}\n{detail.decode(errors='replace')}", flush=True)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
