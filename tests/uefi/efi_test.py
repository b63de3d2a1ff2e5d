#!/usr/bin/env python3
"""Boots tovrime.efi under QEMU (TCG) with Debian's UEFI firmware, from a FAT image made with mtools,
and checks each report, row by row, against the Linux build's report for the same bus: the bus
QEMU itself lists (QMP query-pci) is laid out as a sysfs tree and the Linux tovrime run on it in a
private mount namespace. The firmware's console is the serial port; the ANSI sequences it adds are
stripped.

- As a boot application (\\EFI\\BOOT\\BOOTX64.EFI, BOOTIA32.EFI, BOOTAA64.EFI, with pci.dbn
  beside it, a marked one, or none): the report is what the program writes after the firmware's
  "BdsDxe: starting" line, up to its prompt row "Press any key to continue.". It then waits: the
  console stays silent for HOLD seconds, and after one key the firmware moves on ("BdsDxe: ").
- From the UEFI Shell (OVMF has one; the image then holds no boot file): fs0:, cd, the program and
  echo %lasterror% typed over the serial console, with pci.dbn in the current directory (a marked
  one), only beside the .efi (a marked one), or nowhere: then the names come from the copy inside
  the image. There is no prompt row and no wait, and `> out.txt` takes the report into the file.
  One case first sets the console to 100 columns with the shell's `mode`.
- Under Debian's U-Boot as -bios, which has no PCI I/O protocol: autoboot stopped by a key before
  it tries DHCP on the NICs, then the image loaded from the disk's FAT partition and started with
  bootefi at U-Boot's prompt; on RISC-V 64 U-Boot runs in S-mode under OpenSBI (-M virt, PCI
  through ECAM from the device tree). The report is what follows U-Boot's "Booting" line, up to the
  prompt row; the status is U-Boot's "## Application failed, r = N" after the key, or 0. On
  x86-64, CR0 and CR4 (QEMU's monitor) show SSE off before, on during the run, and as before
  after it.

Usage: efi_test.py --efi DIR --linux TOVRIME --dbn PCI.DBN [--only NAME ...] [--jobs N]
Needs root (unshare --mount), mtools, fdisk, qemu-system-x86, qemu-system-arm,
qemu-system-misc, ovmf, qemu-efi-aarch64, u-boot-qemu, opensbi."""

import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../lib"]]
from qemu_guest import (AAVMF_EMPTY, Failure, Qmp, aavmf_variables, copy_variables, keep_variables,  # noqa: E402
                        reap, run_linux, run_matrix)

WAIT = 120  # seconds for any one step; a boot to the report takes about 5 s under TCG
# Seconds the console must stay silent at the prompt row: without the wait the firmware's boot
# manager writes within half a second of the report's last row.
HOLD = 3
PROMPT = "Press any key to continue."
WORK_PROMPT = "FS0:\\work\\> "  # the Shell in \work

FIRMWARE = {
    "x64": ("qemu-system-x86_64", "/usr/share/OVMF/OVMF_CODE_4M.fd",
            "/usr/share/OVMF/OVMF_VARS_4M.fd", "BOOTX64.EFI", []),
    # Debian's only IA-32 build is the Secure Boot one: SMM, and its flash locked to it.
    "ia32": ("qemu-system-i386", "/usr/share/OVMF/OVMF32_CODE_4M.secboot.fd",
             "/usr/share/OVMF/OVMF32_VARS_4M.fd", "BOOTIA32.EFI",
             ["-global", "driver=cfi.pflash01,property=secure,value=on"]),
    "aa64": ("qemu-system-aarch64", "/usr/share/AAVMF/AAVMF_CODE.fd", AAVMF_EMPTY, "BOOTAA64.EFI",
             []),
    # RISC-V 64: under U-Boot only (Debian 12 has no RISC-V build of OVMF).
    "riscv64": ("qemu-system-riscv64", None, None, "BOOTRISCV64.EFI", []),
}

# Databases whose names only they have, so that the report shows which one was read.
MARKED = {
    "cwd": b"v 8086 the one in the current directory\r\nd 8086100e read from FS0:\\work\r\n",
    # Rows of 82 and 123 characters: one row and two at 100 columns, two and two at 80.
    "wide": b"v 8086 a vendor name that the rows of eighty columns cannot hold whole\r\n"
            b"d 8086100e a device name long enough to need two rows at any width this console "
            b"offers, be it eighty or one hundred\r\n",
    "beside": b"v 8086 the one beside the image\r\nd 8086100e read from beside the .efi\r\n",
}


@dataclass
class Case:
    name: str
    devices: list
    arch: str = "x64"
    machine: str = "pc"
    # "" a boot application; from the shell, where pci.dbn is: cwd (a marked one there, the real
    # one beside the .efi), beside (a marked one, only beside the .efi), missing, large (cwd, then
    # Ctrl+C), redirect (the real one beside the .efi, the report taken into a file by `>`)
    shell: str = ""
    # A boot application's pci.dbn beside it: the real one, a marked one, or none
    beside: str = "real"
    lasterror: str = "0x0"
    emulator: str = ""  # another than the firmware's own: a 64-bit processor for 32-bit firmware
    # "u-boot": Debian's U-Boot as the machine's firmware, which has no PCI I/O protocol; the image
    # started with bootefi at its prompt, and `status` the one U-Boot reports
    firmware: str = ""
    status: int = 0
    # U-Boot: the device tree handed to the image without its host bridge's node, a machine on
    # which the image finds no way to PCI
    no_pci: bool = False
    # The shell's console mode (`mode COLUMNS ROWS`) before the run: the report's W
    mode: tuple = (80, 25)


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
    Case("dbn-inside", nic("e1000"), beside="none"),
    Case("dbn-beside-wins", nic("e1000"), beside="marked"),
    Case("shell-dbn-in-cwd", nic("e1000"), shell="cwd"),
    Case("shell-dbn-beside-efi", nic("e1000"), shell="beside"),
    Case("shell-dbn-missing", nic("e1000"), shell="missing"),
    Case("shell-ctrl-c", nic("e1000"), shell="large", lasterror="0x82"),
    Case("shell-redirect", nic("e1000"), shell="redirect"),
    Case("ia32-e1000", nic("e1000"), arch="ia32", machine="q35,smm=on"),
    Case("ia32-on-x64-e1000", nic("e1000"), arch="ia32", machine="q35,smm=on",
         emulator="qemu-system-x86_64"),
    Case("ia32-behind-bridge", ["-device", "pci-bridge,id=br1,chassis_nr=1,addr=4",
                                *nic("rtl8139", "bus=br1", "addr=2")],
         arch="ia32", machine="q35,smm=on"),
    Case("ia32-shell-dbn-missing", nic("e1000"), arch="ia32", machine="q35,smm=on",
         shell="missing"),
    Case("aa64-e1000", nic("e1000"), arch="aa64", machine="virt"),
    Case("aa64-behind-bridge", ["-device", "pci-bridge,id=br1,chassis_nr=1,addr=4",
                                *nic("e1000", "bus=br1", "addr=2")], arch="aa64", machine="virt"),
    Case("aa64-no-nic", [], arch="aa64", machine="virt"),
    Case("shell-100-columns", nic("e1000"), shell="wide", mode=(100, 31)),
    # U-Boot: ECAM from the device tree on -M virt, mechanism #1 on -M pc (QEMU's ACPI tables
    # have no MCFG there; x86-64 and IA-32), ECAM from MCFG on q35.
    Case("u-boot-aa64-e1000", nic("e1000", "addr=3"), arch="aa64", machine="virt",
         firmware="u-boot"),
    Case("u-boot-aa64-behind-bridge", ["-device", "pci-bridge,id=br1,chassis_nr=1,addr=4",
                                       *nic("e1000", "bus=br1", "addr=2")],
         arch="aa64", machine="virt", firmware="u-boot"),
    Case("u-boot-aa64-no-pci", nic("e1000", "addr=3"), arch="aa64", machine="virt",
         firmware="u-boot", no_pci=True, status=1),
    Case("u-boot-x64-e1000", nic("e1000"), firmware="u-boot"),
    Case("u-boot-x64-behind-bridge", ["-device", "pci-bridge,id=br1,chassis_nr=1,addr=4",
                                      *nic("e1000", "bus=br1", "addr=2")], firmware="u-boot"),
    Case("u-boot-x64-q35-e1000e", ["-device", "pcie-root-port,id=rp1,chassis=1,addr=6",
                                   *nic("e1000e", "bus=rp1")], machine="q35", firmware="u-boot"),
    Case("u-boot-ia32-behind-bridge", ["-device", "pci-bridge,id=br1,chassis_nr=1,addr=4",
                                       *nic("e1000", "bus=br1", "addr=2")],
         arch="ia32", firmware="u-boot"),
    Case("u-boot-riscv64-e1000", nic("e1000", "addr=3"), arch="riscv64", machine="virt",
         firmware="u-boot"),
    Case("u-boot-riscv64-behind-bridge", ["-device", "pci-bridge,id=br1,chassis_nr=1,addr=4",
                                          *nic("e1000", "bus=br1", "addr=2")],
         arch="riscv64", machine="virt", firmware="u-boot"),
]

UBOOT = {"x64": ["-bios", "/usr/lib/u-boot/qemu-x86_64/u-boot.rom"],
         "ia32": ["-bios", "/usr/lib/u-boot/qemu-x86/u-boot.rom"],
         "aa64": ["-bios", "/usr/lib/u-boot/qemu_arm64/u-boot.bin"],
         # OpenSBI in M-mode, which starts U-Boot in S-mode at the address it jumps to.
         "riscv64": ["-bios", "/usr/lib/riscv64-linux-gnu/opensbi/generic/fw_jump.elf",
                     "-kernel", "/usr/lib/u-boot/qemu-riscv64_smode/uboot.elf"]}
# What the firmware's standard error says on a machine without a way to PCI.
NO_PCI = ("tovrime: no PCI: no PCI I/O or PCI root bridge I/O protocol, no ECAM in the device "
          "tree or ACPI MCFG table, no configuration mechanism #1\n")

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

    def expect_silence(self, seconds):
        """Not one byte for `seconds`."""
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                self.raw += chunk
                raise Failure(f"the console went on within {seconds} s: {plain(chunk)!r}")

    def type(self, line):
        # A character at a time: the emulated UART's FIFO holds 16, the firmware polls it.
        for byte in line.encode():
            self.proc.stdin.write(bytes([byte]))
            self.proc.stdin.flush()
            time.sleep(0.01)


def fat_image(path, files, partitioned=False):
    """A FAT file system with `files` (name in it: source) and 16 MiB to spare: the whole image,
    or its one partition from 1 MiB on (U-Boot reads file systems in partitions only)."""
    size = sum(os.path.getsize(source) for source in files.values()) + (16 << 20)
    if partitioned:
        with open(path, "wb") as f:
            f.truncate(size + (1 << 20))
        subprocess.run(["sfdisk", "-q", path], input=b"start=2048, type=ef\n", check=True)
        path += "@@1M"
        subprocess.run(["mformat", "-i", path, "-T", str(size // 512), "-h", "2", "-s", "32",
                        "::"], check=True)
    else:
        subprocess.run(["mformat", "-i", path, "-C", "-T", str(size // 512), "-h", "2", "-s",
                        "32", "::"], check=True)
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


def marked_database(where, work):
    path = os.path.join(work, f"{where}.dbn")
    with open(path, "wb") as f:
        f.write(MARKED[where])
    return path


def large_database(args, work):
    """The real pci.dbn after 320 MiB of lines that match nothing, a scan long enough to break:
    96 MiB took 1.2 s under TCG, this about 4 s."""
    path = os.path.join(work, "large.dbn")
    with open(path, "wb") as f:
        filler = b"d ffffffff a line that names no function of this machine\r\n"
        block = (filler * ((1 << 20) // len(filler) + 1))[: 1 << 20]
        for _ in range(320):
            f.write(block)
        with open(args.dbn, "rb") as real:
            f.write(real.read())
    return path


def databases(case, args, work):
    """The files of the FAT image besides the program, and the database the report is read from
    (the image's own copy is args.dbn's bytes)."""
    if not case.shell:
        directory = "EFI/BOOT"
        if case.beside == "none":
            return {}, args.dbn
        if case.beside == "marked":
            path = marked_database("beside", work)
            return {f"{directory}/pci.dbn": path}, path
        return {f"{directory}/pci.dbn": args.dbn}, args.dbn
    if case.shell in ("cwd", "wide"):
        path = marked_database(case.shell, work)
        return {"work/pci.dbn": path, "tovrime/pci.dbn": args.dbn}, path
    if case.shell == "large":
        return {"work/pci.dbn": large_database(args, work)}, args.dbn
    if case.shell == "beside":
        path = marked_database("beside", work)
        return {"tovrime/pci.dbn": path}, path
    if case.shell == "redirect":
        return {"tovrime/pci.dbn": args.dbn}, args.dbn
    return {}, args.dbn  # missing: the copy inside


def enter_work(serial):
    """From OVMF's countdown into the Shell, and to \\work on the first file system."""
    serial.wait_for("any other key to continue.")
    serial.type("\x1b")
    serial.wait_for("Shell> ")
    serial.type("fs0:\r")
    serial.wait_for("FS0:\\> ")
    serial.type("cd work\r")
    serial.wait_for(WORK_PROMPT)


def boot(case, args, work):
    emulator, code, vars_template, boot_name, options = FIRMWARE[case.arch]
    emulator = case.emulator or emulator
    program = os.path.join(args.efi, f"tovrime-{case.arch}.efi")
    files, database = databases(case, args, work)
    if case.shell:
        # \work, the shell's current directory, exists in every case; pci.dbn may be in it.
        note = os.path.join(work, "readme.txt")
        with open(note, "w") as f:
            f.write("the shell's current directory for the test\n")
        files.update({f"tovrime/tovrime-{case.arch}.efi": program, "work/readme.txt": note})
    else:
        files[f"EFI/BOOT/{boot_name}"] = program
    image = os.path.join(work, "fat.img")
    fat_image(image, files, partitioned=bool(case.firmware))
    if case.firmware:
        return boot_u_boot(case, image, work) + (database,)
    variables = os.path.join(work, "vars.fd")
    if case.arch == "aa64":
        vars_template = aavmf_variables(case.name)
    copy_variables(vars_template, variables)
    qmp_path = os.path.join(work, "qmp.sock")
    command = [emulator, "-M", case.machine, "-accel", "tcg", "-m", "256", "-nodefaults",
               "-nic", "none", "-display", "none", "-serial", "stdio", "-monitor", "none",
               "-drive", f"if=pflash,format=raw,unit=0,readonly=on,file={code}",
               "-drive", f"if=pflash,format=raw,unit=1,file={variables}",
               "-drive", f"if=none,id=disk,format=raw,file={image}",
               "-qmp", f"unix:{qmp_path},server=on,wait=off", *options, *case.devices]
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
            enter_work(serial)
            if case.mode != (80, 25):
                serial.type("mode %d %d\r" % case.mode)
                serial.wait_for(WORK_PROMPT)
            redirect = " > out.txt" if case.shell == "redirect" else ""
            serial.type(f"\\tovrime\\tovrime-{case.arch}.efi{redirect}\r")
            serial.wait_for("\n")  # the command line's own echo
            if case.shell == "large":
                # Ctrl+C once the location row is out, while the scan reads.
                before = serial.wait_for("Function:")
                serial.type("\x03")
                report = before + "Function:" + serial.wait_for(WORK_PROMPT)
            else:
                report = serial.wait_for(WORK_PROMPT)
            elapsed = time.monotonic() - started
            serial.type("echo %lasterror%\r")
            serial.wait_for("\n")
            lasterror = serial.wait_for("\n").strip()
        else:
            serial.wait_for("BdsDxe: starting Boot")
            serial.wait_for("\n")
            report = serial.wait_for(PROMPT)
            elapsed = time.monotonic() - started
            serial.expect_silence(HOLD)
            serial.type(" ")
            serial.wait_for("BdsDxe: ")  # the firmware's next boot option
        qmp = Qmp(qmp_path, time.monotonic() + WAIT)
        bus = qmp.bus_and_quit()
    finally:
        reap(proc)
    if case.arch == "aa64":
        keep_variables(case.name, variables)
    if case.shell == "redirect":
        # What the shell wrote into the file, and the console that stayed empty.
        report = (report, file_text(image, "::/work/out.txt"))
    return report, lasterror, bus, elapsed, database


def boot_u_boot(case, image, work):
    """The image as bootefi starts it from U-Boot's prompt: the report up to the key prompt, the
    status U-Boot shows after the key, the bus, the time to the report."""
    emulator = FIRMWARE[case.arch][0]
    boot_name = FIRMWARE[case.arch][3]
    qmp_path = os.path.join(work, "qmp.sock")
    command = [emulator, "-M", case.machine, "-accel", "tcg", "-m", "256", "-nodefaults",
               "-nic", "none", "-display", "none", "-serial", "stdio", "-monitor", "none",
               *UBOOT[case.arch],
               "-drive", f"if=none,id=disk,format=raw,file={image}",
               "-qmp", f"unix:{qmp_path},server=on,wait=off", *case.devices]
    # On q35 the disk is on the chipset's AHCI controller: U-Boot finds no virtio disk there.
    if case.arch == "aa64":
        command += ["-cpu", "cortex-a57", "-device", "virtio-blk-device,drive=disk"]
        disk = "virtio scan; load virtio 0:1"
    elif case.arch == "riscv64":
        command += ["-device", "virtio-blk-device,drive=disk"]
        disk = "virtio scan; load virtio 0:1"
    elif case.machine == "q35":
        command += ["-vga", "none", "-device", "ide-hd,drive=disk,bus=ide.0"]
        disk = "scsi scan; load scsi 0:1"
    else:
        command += ["-vga", "none", "-device", "virtio-blk-pci,drive=disk"]
        disk = "virtio scan; load virtio 0:1"
    load = f"{disk} $kernel_addr_r EFI/BOOT/{boot_name}"
    if case.no_pci:
        # A copy of QEMU's device tree without the PCI host bridge, handed to the image.
        start = (f"{load}; fdt addr $fdtcontroladdr; fdt move $fdtcontroladdr 0x48000000 0x100000;"
                 f" fdt rm /pcie@10000000; bootefi $kernel_addr_r 0x48000000")
    else:
        start = f"{load}; bootefi $kernel_addr_r"
    started = time.monotonic()
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    serial = Serial(proc)
    try:
        # A key stops autoboot before it tries DHCP on the NICs. Keys go out until the prompt
        # shows, from the start on, so that no countdown can run out unseen under load; a blank
        # before a command does no harm.
        deadline = time.monotonic() + WAIT
        while True:
            serial.type(" ")
            try:
                serial.wait_for("=> ", seconds=0.5)
                break
            except Failure:
                if time.monotonic() > deadline:
                    raise
        qmp = Qmp(qmp_path, time.monotonic() + WAIT)
        control = [control_registers(qmp)]
        serial.type(start + "\r")
        serial.wait_for("\n")  # the command line's own echo
        serial.wait_for("Booting ")
        serial.wait_for("\n")
        report = serial.wait_for(PROMPT)
        elapsed = time.monotonic() - started
        control.append(control_registers(qmp))
        serial.expect_silence(HOLD)
        serial.type(" ")
        after = serial.wait_for("=> ")
        control.append(control_registers(qmp))
        failed = re.search(r"## Application failed, r = (\d+)", after)
        status = int(failed.group(1)) if failed else 0
        if case.arch == "x64":
            check_sse(control)
        bus = qmp.bus_and_quit()
    finally:
        reap(proc)
    return report, status, bus, elapsed


def control_registers(qmp):
    """CR0 and CR4 of an x86 processor, as QEMU's monitor shows them (None elsewhere)."""
    text = qmp.command("human-monitor-command", **{"command-line": "info registers"})
    found = re.search(r"CR0=([0-9a-f]+) .* CR4=([0-9a-f]+)", text)
    return (int(found.group(1), 16), int(found.group(2), 16)) if found else None


def check_sse(control):
    """Debian's x86-64 U-Boot leaves SSE off (CR4.OSFXSR and OSXMMEXCPT, bits 9 and 10, clear):
    the image turns it on for the run (CR0.EM off, MP on) and puts both registers back."""
    before, during, after = control
    if before[1] & 0x600:
        raise Failure(f"U-Boot starts with CR4 = {before[1]:08x}h: SSE is on already")
    if during[1] & 0x600 != 0x600 or during[0] & 0x6 != 0x2:
        raise Failure(f"during the run CR0 = {during[0]:08x}h, CR4 = {during[1]:08x}h: SSE off")
    if after != before:
        raise Failure(f"after the run CR0 = {after[0]:08x}h, CR4 = {after[1]:08x}h, not "
                      f"{before[0]:08x}h and {before[1]:08x}h as before it")


def file_text(image, name):
    """A file the shell wrote: UCS-2 with a byte-order mark."""
    data = subprocess.run(["mtype", "-i", image, name], check=True, capture_output=True).stdout
    if not data.startswith(b"\xff\xfe"):
        raise Failure(f"{name} is no UCS-2 text: {data[:40]!r}")
    return data[2:].decode("utf-16-le").replace("\r", "")


def check(case, args):
    work = tempfile.mkdtemp(prefix=f"tovrime-efi-{case.name}-")
    try:
        report, lasterror, bus, elapsed, database = boot(case, args, work)
        linux, linux_status = run_linux(args.linux, None if case.no_pci else bus, database,
                                        case.mode[0], work)
        if case.no_pci:
            linux = NO_PCI + linux
        if case.shell == "large":
            # Nothing after the location report: its five rows and the line end of the last.
            linux = "\n".join(linux.split("\n")[:5]) + "\n"
        problems = []
        if case.shell == "redirect":
            console, report = report
            if console:
                problems.append(f"the console shows {console!r}, not nothing, with > out.txt")
        got = report.split("\n")
        want = linux.split("\n")
        if got != want:
            problems.append("report\n" + "\n".join(f"  |{row}" for row in got) +
                            "\n  not the Linux build's\n" + "\n".join(f"  |{row}" for row in want))
        if case.shell and lasterror != case.lasterror:
            problems.append(f"%lasterror% {lasterror!r}, not {case.lasterror}")
        if case.firmware and (lasterror, linux_status) != (case.status, case.status):
            problems.append(f"U-Boot shows status {lasterror} and the Linux build ends with "
                            f"{linux_status}, not both {case.status}")
        if problems:
            raise Failure("; ".join(problems))
        location = next((row.strip() for row in got if row.startswith("Bus:")), "no location row")
        how = (f"from the shell, %lasterror% {lasterror}" if case.shell else
               f"from U-Boot's bootefi, status {lasterror}, silent {HOLD} s at the prompt"
               if case.firmware else
               f"as a boot application, silent {HOLD} s at the prompt, on after a key")
        if case.mode != (80, 25):
            how += ", in mode %d %d" % case.mode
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
