#!/usr/bin/env python3
"""Boots tovrime.efi under QEMU (TCG) with Debian's UEFI firmware, from a FAT image made with mtools,
and checks each report, row by row, against the Linux build's report for the same bus: the bus
QEMU itself lists (QMP query-pci) is laid out as a sysfs tree and the Linux tovrime run on it in a
private mount namespace. The firmware's console is the serial port; the ANSI sequences it adds are
stripped.

- As a boot application (\\EFI\\BOOT\\BOOTX64.EFI, BOOTAA64.EFI, pci.dbn beside it): the report is
  what the program writes between the firmware's "BdsDxe: starting" line and its next one.
- From the UEFI Shell (OVMF has one; the image then holds no boot file): fs0:, cd, the program and
  echo %lasterror% typed over the serial console, with pci.dbn in the current directory, only
  beside the .efi, or nowhere.

Usage: efi_test.py --efi DIR --linux TOVRIME --dbn PCI.DBN [--only NAME ...] [--jobs N]
Needs root (unshare --mount), mtools, qemu-system-x86, qemu-system-arm, ovmf, qemu-efi-aarch64."""

import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

from qemu_guest import Failure, Qmp, run_linux, run_matrix

WAIT = 120  # seconds for any one step; a boot to the report takes about 5 s under TCG
WIDTH = 80  # the serial console's mode: 80 columns

FIRMWARE = {
    "x64": ("qemu-system-x86_64", "/usr/share/OVMF/OVMF_CODE_4M.fd",
            "/usr/share/OVMF/OVMF_VARS_4M.fd", "BOOTX64.EFI"),
    "aa64": ("qemu-system-aarch64", "/usr/share/AAVMF/AAVMF_CODE.fd",
             "/usr/share/AAVMF/AAVMF_VARS.fd", "BOOTAA64.EFI"),
}


@dataclass
class Case:
    name: str
    devices: list
    arch: str = "x64"
    machine: str = "pc"
    # "" a boot application; from the shell, where pci.dbn is: cwd (a marked one there, the real
    # one beside the .efi), beside (only beside the .efi), missing, large (cwd, then Ctrl+C)
    shell: str = ""
    lasterror: str = "0x0"
    extra: list = field(default_factory=list)


def nic(model, *options):
    # No option ROM: iPXE's PXE boot options would stand between the firmware and the shell.
    return ["-device", ",".join([model, "romfile=", *options])]


CASES = [
    Case("e1000", nic("e1000")),
    Case("rtl8139", nic("rtl8139")),
    Case("virtio-net", nic("virtio-net-pci")),
    Case("behind-bridge", ["-device", "pci-bridge,id=br1,chassis_nr=1,addr=4",
                           *nic("e1000", "bus=br1", "addr=2")]),
    # Depth-first, the firmware hands out the bridge's NIC first; bus 0 comes first in address order.
    Case("bridge-below-bus0-nic", ["-device", "pci-bridge,id=br1,chassis_nr=1,addr=3",
                                   *nic("e1000", "bus=br1", "addr=1"),
                                   *nic("rtl8139", "addr=7")]),
    Case("multifunction", ["-device", "virtio-rng-pci,addr=5.0,multifunction=on",
                           "-device", "ich9-intel-hda,addr=5.1", *nic("rtl8139", "addr=5.2")]),
    Case("q35-e1000e", ["-device", "pcie-root-port,id=rp1,chassis=1,addr=6",
                        *nic("e1000e", "bus=rp1")], machine="q35"),
    Case("no-nic", []),
    Case("shell-dbn-in-cwd", nic("e1000"), shell="cwd"),
    Case("shell-dbn-beside-efi", nic("e1000"), shell="beside"),
    Case("shell-dbn-missing", nic("e1000"), shell="missing", lasterror="0x2"),
    Case("shell-ctrl-c", nic("e1000"), shell="large", lasterror="0x82"),
    Case("aa64-e1000", nic("e1000"), arch="aa64", machine="virt"),
    Case("aa64-behind-bridge", ["-device", "pci-bridge,id=br1,chassis_nr=1,addr=4",
                                *nic("e1000", "bus=br1", "addr=2")], arch="aa64", machine="virt"),
    Case("aa64-no-nic", [], arch="aa64", machine="virt"),
]

ANSI = re.compile(r"\x1b\[[0-9;=?]*[A-Za-z]|\x1b[()][A-Z0-9]|\x1b[=>c]")


def plain(data):
    return ANSI.sub("", data.decode("utf-8", errors="replace")).replace("\r", "")


class Serial:
    def __init__(self, proc):
        self.proc = proc
        self.raw = b""
        self.seen = 0

    def text(self):
        return plain(self.raw)

    def wait_for(self, what, seconds=WAIT):
        """What came since the last wait, up to `what`."""
        deadline = time.monotonic() + seconds
        while True:
            text = self.text()
            at = text.find(what, self.seen)
            if at >= 0:
                start, self.seen = self.seen, at + len(what)
                return text[start:at]
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"no {what!r} within {seconds} s; the console ends with "
                              f"{text[-400:]!r}")
            ready, _, _ = select.select([self.proc.stdout], [], [], min(left, 0.2))
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise Failure("qemu closed the serial console: " + text[-400:])
                self.raw += chunk

    def type(self, line):
        # A character at a time: the emulated UART's FIFO holds 16, the firmware polls it.
        for byte in line.encode():
            self.proc.stdin.write(bytes([byte]))
            self.proc.stdin.flush()
            time.sleep(0.01)


def fat_image(path, files):
    """A FAT file system without a partition table, with `files` (name in it: source) and 16 MiB
    to spare."""
    size = sum(os.path.getsize(source) for source in files.values()) + (16 << 20)
    subprocess.run(["mformat", "-i", path, "-C", "-T", str(size // 512), "-h", "2", "-s", "32",
                    "::"], check=True)
    made = set()
    for name in files:
        parts = name.split("/")[:-1]
        for i in range(1, len(parts) + 1):
            directory = "/".join(parts[:i])
            if directory not in made:
                subprocess.run(["mmd", "-i", path, "::/" + directory], check=True)
                made.add(directory)
    for name, source in files.items():
        subprocess.run(["mcopy", "-i", path, source, "::/" + name], check=True)


def cwd_database(case, args, work):
    """pci.dbn for the shell's current directory: for "cwd" one whose names only it has, so that
    the report shows which database was read; for "large" the real one after 320 MiB of lines that
    match nothing, a scan long enough to break: 96 MiB took 1.2 s under TCG, this about 4 s."""
    path = os.path.join(work, "pci.dbn")
    with open(path, "wb") as f:
        if case.shell == "cwd":
            f.write(b"v 8086 the one in the current directory\r\n"
                    b"d 8086100e read from FS0:\\work\r\n")
        else:
            filler = b"d ffffffff a line that names no function of this machine\r\n"
            block = (filler * ((1 << 20) // len(filler) + 1))[: 1 << 20]
            for _ in range(320):
                f.write(block)
            with open(args.dbn, "rb") as real:
                f.write(real.read())
    return path


def boot(case, args, work):
    emulator, code, vars_template, boot_name = FIRMWARE[case.arch]
    program = os.path.join(args.efi, f"tovrime-{case.arch}.efi")
    if case.shell:
        # \work, the shell's current directory, exists in every case; pci.dbn may be in it.
        note = os.path.join(work, "readme.txt")
        with open(note, "w") as f:
            f.write("the shell's current directory for the test\n")
        files = {f"tovrime/tovrime-{case.arch}.efi": program, "work/readme.txt": note}
        if case.shell in ("cwd", "large"):
            files["work/pci.dbn"] = cwd_database(case, args, work)
        if case.shell in ("cwd", "beside"):
            files["tovrime/pci.dbn"] = args.dbn
    else:
        files = {f"EFI/BOOT/{boot_name}": program, "EFI/BOOT/pci.dbn": args.dbn}
    image = os.path.join(work, "fat.img")
    fat_image(image, files)
    variables = os.path.join(work, "vars.fd")
    shutil.copyfile(vars_template, variables)
    qmp_path = os.path.join(work, "qmp.sock")
    command = [emulator, "-M", case.machine, "-accel", "tcg", "-m", "256", "-nodefaults",
               "-nic", "none", "-display", "none", "-serial", "stdio", "-monitor", "none",
               "-drive", f"if=pflash,format=raw,unit=0,readonly=on,file={code}",
               "-drive", f"if=pflash,format=raw,unit=1,file={variables}",
               "-drive", f"if=none,id=disk,format=raw,file={image}",
               "-qmp", f"unix:{qmp_path},server=on,wait=off", *case.devices]
    if case.arch == "aa64":
        command += ["-cpu", "cortex-a57", "-device", "virtio-blk-device,drive=disk"]
    else:
        command += ["-vga", "none", "-device", "virtio-blk-pci,drive=disk"]
    started = time.monotonic()
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    serial = Serial(proc)
    try:
        lasterror = None
        if case.shell:
            serial.wait_for("any other key to continue.")
            serial.type("\x1b")
            serial.wait_for("Shell> ")
            serial.type("fs0:\r")
            serial.wait_for("FS0:\\> ")
            serial.type("cd work\r")
            serial.wait_for("FS0:\\work\\> ")
            serial.type(f"\\tovrime\\tovrime-{case.arch}.efi\r")
            serial.wait_for("\n")  # the command line's own echo
            if case.shell == "large":
                # Ctrl+C once the location row is out, while the scan reads.
                before = serial.wait_for("Function:")
                serial.type("\x03")
                report = before + "Function:" + serial.wait_for("FS0:\\work\\> ")
            else:
                report = serial.wait_for("FS0:\\work\\> ")
            elapsed = time.monotonic() - started
            serial.type("echo %lasterror%\r")
            serial.wait_for("\n")
            lasterror = serial.wait_for("\n").strip()
        else:
            serial.wait_for("BdsDxe: starting Boot")
            serial.wait_for("\n")
            report = serial.wait_for("BdsDxe: ")
            elapsed = time.monotonic() - started
        qmp = Qmp(qmp_path, time.monotonic() + WAIT)
        bus = qmp.command("query-pci")
        qmp.command("quit")
    finally:
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return report, lasterror, bus, elapsed


def check(case, args):
    work = tempfile.mkdtemp(prefix=f"tovrime-efi-{case.name}-")
    try:
        report, lasterror, bus, elapsed = boot(case, args, work)
        database = {"missing": None, "cwd": os.path.join(work, "pci.dbn")}.get(case.shell, args.dbn)
        linux, _ = run_linux(args.linux, bus, database, WIDTH, work)
        if case.shell == "large":
            # Nothing after the location report: its five rows and the line end of the last.
            linux = "\n".join(linux.split("\n")[:5]) + "\n"
        problems = []
        got = report.split("\n")
        want = linux.split("\n")
        if got != want:
            problems.append("report\n" + "\n".join(f"  |{row}" for row in got) +
                            "\n  not the Linux build's\n" + "\n".join(f"  |{row}" for row in want))
        if case.shell and lasterror != case.lasterror:
            problems.append(f"%lasterror% {lasterror!r}, not {case.lasterror}")
        if problems:
            raise Failure("; ".join(problems))
        location = next((row.strip() for row in got if row.startswith("Bus:")), "no location row")
        how = f"from the shell, %lasterror% {lasterror}" if case.shell else "as a boot application"
        return (f"{case.name}: {how}, {location}, rows as the Linux build's; "
                f"boot to report {elapsed:.1f} s")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--efi", required=True)
    parser.add_argument("--linux", required=True)
    parser.add_argument("--dbn", required=True)
    return run_matrix("efi-test", CASES, check, parser, ("efi", "linux", "dbn"))


if __name__ == "__main__":
    sys.exit(main())
