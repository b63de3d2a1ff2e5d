#!/usr/bin/env python3
"""Boots the media scripts/boot-image makes, as a person would: tovrime-boot.img as a USB stick
(qemu-xhci and usb-storage) and tovrime-boot.iso as a CD, on each firmware (OVMF x64 on pc and
q35, OVMF ia32 under qemu-system-i386 and qemu-system-x86_64, AAVMF on virt), and both as a
virtio disk under OpenSBI and U-Boot on RISC-V 64 (virt; serial console only). For each boot:

- the report's rows are the Linux build's for the same bus (QMP query-pci), and the prompt row
  "Press any key to continue." follows them;
- for 20 s after that nothing moves: no byte on the serial console, and the screen (QMP
  screendump) unchanged;
- one key (typed over serial, or sent with QMP send-key) lets the firmware move on: its boot
  manager or the next boot option ("BdsDxe: ...").

Also GRUB (grub-mkstandalone) chainloading tovrime-x64.efi from an ext4 partition, where the
firmware reads no pci.dbn: the names come from the database inside the image, the report waits
and a key brings back GRUB's menu. Each medium's partition table and FAT are read back with
sfdisk and mtools. And the media are made a second time, at another time and from copies of the
inputs with other dates, and must be the same bytes.

Usage: efi_media_test.py --boot DIR --efi DIR --linux TOVRIME --dbn PCI.DBN [--only NAME ...]
Needs root (unshare --mount), qemu-system-x86, qemu-system-arm, qemu-system-misc, ovmf,
ovmf-ia32, qemu-efi-aarch64, opensbi, u-boot-qemu, grub-efi-amd64-bin, mtools, e2fsprogs,
fdisk."""

import argparse
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../lib"]]
from efi_test import UBOOT, WAIT, Serial, fat_image, nic  # noqa: E402
from qemu_guest import (AAVMF_EMPTY, PROMPT, STILL, Failure, Qmp, aavmf_variables, copy_variables,  # noqa: E402
                        keep_variables, reap, run_linux, run_matrix)

WIDTH = 80  # the firmware's console as it boots: 80 columns

OVMF = ("/usr/share/OVMF/OVMF_CODE_4M.fd", "/usr/share/OVMF/OVMF_VARS_4M.fd")
# Debian ships the 32-bit firmware only with Secure Boot compiled in (no keys enrolled): it needs
# SMM and a secure flash.
OVMF32 = ("/usr/share/OVMF/OVMF32_CODE_4M.secboot.fd", "/usr/share/OVMF/OVMF32_VARS_4M.fd")
SECURE_FLASH = ["-global", "driver=cfi.pflash01,property=secure,value=on"]
AAVMF = ("/usr/share/AAVMF/AAVMF_CODE.fd", AAVMF_EMPTY)

FIRMWARE = {
    "x64-pc": ("qemu-system-x86_64", ["-M", "pc"], OVMF),
    "x64-q35": ("qemu-system-x86_64", ["-M", "q35"], OVMF),
    "ia32-on-i386": ("qemu-system-i386", ["-M", "q35,smm=on", *SECURE_FLASH], OVMF32),
    "ia32-on-x86_64": ("qemu-system-x86_64", ["-M", "q35,smm=on", *SECURE_FLASH], OVMF32),
    "aa64-virt": ("qemu-system-aarch64", ["-M", "virt", "-cpu", "cortex-a57"], AAVMF),
    # OpenSBI, then U-Boot in S-mode: its autoboot finds \EFI\BOOT\BOOTRISCV64.EFI on the disk
    # and runs it with bootefi; it has no display, only the serial console.
    "riscv64-virt": ("qemu-system-riscv64", ["-M", "virt", *UBOOT["riscv64"]], None),
}


@dataclass
class Case:
    name: str
    firmware: str
    medium: str  # stick (the disk image), cd (the ISO), iso-stick (the ISO written to a stick)
    devices: list
    key: str = "serial"  # or qmp: QMP send-key on the PS/2 keyboard


E1000 = nic("e1000")
RTL8139 = nic("rtl8139")
CASES = [
    Case("x64-pc-stick", "x64-pc", "stick", E1000),
    Case("x64-pc-cd", "x64-pc", "cd", RTL8139),
    Case("x64-q35-stick", "x64-q35", "stick", E1000, key="qmp"),
    Case("x64-q35-cd", "x64-q35", "cd", ["-device", "pcie-root-port,id=rp1,chassis=1,addr=6",
                                        *nic("e1000e", "bus=rp1")]),
    Case("x64-q35-iso-on-stick", "x64-q35", "iso-stick", E1000),
    Case("ia32-on-i386-stick", "ia32-on-i386", "stick", E1000),
    Case("ia32-on-i386-cd", "ia32-on-i386", "cd", RTL8139),
    Case("ia32-on-x86_64-stick", "ia32-on-x86_64", "stick", RTL8139),
    Case("ia32-on-x86_64-cd", "ia32-on-x86_64", "cd", E1000),
    Case("aa64-virt-stick", "aa64-virt", "stick", E1000),
    Case("aa64-virt-cd", "aa64-virt", "cd", nic("virtio-net-pci")),
    # U-Boot reads no USB stick or CD here: each image is a virtio disk, as written to a stick.
    Case("riscv64-virt-stick", "riscv64-virt", "stick", E1000),
    Case("riscv64-virt-iso-on-stick", "riscv64-virt", "iso-stick", E1000),
    Case("grub-chainloader-ext4", "x64-pc", "grub", E1000),
    Case("same-bytes", "", "", []),
    Case("layout", "", "", []),
]


class Machine:
    """One QEMU with the firmware's console on the serial port and QMP on a socket."""

    def __init__(self, case, drives, work):
        emulator, machine, store = FIRMWARE[case.firmware]
        self.case, self.variables = case, None
        flash = []
        if store:
            code, vars_template = store
            self.variables = os.path.join(work, "vars.fd")
            if case.firmware == "aa64-virt":
                vars_template = aavmf_variables(case.name)
            copy_variables(vars_template, self.variables)
            flash = ["-drive", f"if=pflash,format=raw,unit=0,readonly=on,file={code}",
                     "-drive", f"if=pflash,format=raw,unit=1,file={self.variables}"]
        qmp_path = os.path.join(work, "qmp.sock")
        self.display = {"aa64-virt": ["-device", "ramfb"], "riscv64-virt": []}.get(
            case.firmware, ["-vga", "std"])
        command = [emulator, *machine, "-accel", "tcg", "-m", "256", "-nodefaults",
                   "-nic", "none", "-display", "none", "-serial", "stdio", "-monitor", "none",
                   *flash, "-qmp", f"unix:{qmp_path},server=on,wait=off", *self.display,
                   *drives, *case.devices]
        self.work = work
        self.started = time.monotonic()
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.serial = Serial(self.proc)
        try:
            self.qmp = Qmp(qmp_path, time.monotonic() + WAIT)
        except Failure:
            self.proc.kill()
            self.proc.wait()
            raise

    def drain(self):
        """Every byte the serial console has for us now, without waiting."""
        while select.select([self.proc.stdout], [], [], 0)[0]:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                raise Failure("qemu closed the serial console")
            self.serial.raw += chunk

    def screen(self, name):
        path = os.path.join(self.work, name)
        self.qmp.command("screendump", filename=path)
        with open(path, "rb") as f:
            return f.read()

    def close(self):
        try:
            self.qmp.command("quit")
        except (Failure, OSError):
            pass
        reap(self.proc)
        if self.case.firmware == "aa64-virt":
            keep_variables(self.case.name, self.variables)


def media_drives(case, args):
    if case.medium == "cd":
        if case.firmware == "aa64-virt":
            controller = ["-device", "virtio-scsi-pci,id=scsi", "-device", "scsi-cd,drive=cd"]
        else:
            controller = ["-device", "ide-cd,drive=cd"]  # PIIX IDE on pc, AHCI on q35
        return ["-drive", "if=none,id=cd,media=cdrom,readonly=on,format=raw,file=" +
                os.path.join(args.boot, "tovrime-boot.iso"), *controller]
    image = "tovrime-boot.iso" if case.medium == "iso-stick" else "tovrime-boot.img"
    if case.firmware == "riscv64-virt":
        return ["-drive", "if=none,id=stick,readonly=on,format=raw,file=" +
                os.path.join(args.boot, image), "-device", "virtio-blk-device,drive=stick"]
    return ["-device", "qemu-xhci", "-drive", "if=none,id=stick,readonly=on,format=raw,file=" +
            os.path.join(args.boot, image), "-device", "usb-storage,drive=stick"]


def press_key(machine, how):
    if how == "qmp":
        machine.qmp.command("send-key", keys=[{"type": "qcode", "data": "spc"}])
    else:
        machine.serial.type(" ")


def stands_still(machine):
    """The serial console and the screen as they are once the prompt is out, and STILL s later:
    the problems seen."""
    time.sleep(1)
    machine.drain()
    length = len(machine.serial.raw)
    if not machine.display:  # the serial console alone
        time.sleep(STILL)
        machine.drain()
        return ([f"the serial console moved on within {STILL} s: "
                 f"{machine.serial.raw[length:][:200]!r}"]
                if len(machine.serial.raw) != length else [])
    before = machine.screen("before.ppm")
    time.sleep(STILL)
    machine.drain()
    after = machine.screen("after.ppm")
    problems = []
    if len(machine.serial.raw) != length:
        problems.append(f"the serial console moved on within {STILL} s: "
                        f"{machine.serial.raw[length:][:200]!r}")
    if before != after:
        problems.append(f"the screen changed within {STILL} s")
    if not before[before.index(b"255\n") + 4:].strip(b"\0"):
        problems.append("the screen is black")
    return problems


def compare(report, linux):
    got, want = report.split("\n"), linux.split("\n")
    if got == want:
        return None
    return ("report\n" + "\n".join(f"  |{row}" for row in got) +
            "\n  not the Linux build's\n" + "\n".join(f"  |{row}" for row in want))


def boot_medium(case, args, work):
    machine = Machine(case, media_drives(case, args), work)
    u_boot = case.firmware == "riscv64-virt"
    try:
        machine.serial.wait_for("Booting /efi\\boot\\bootriscv64.efi" if u_boot else
                                "BdsDxe: starting Boot")
        machine.serial.wait_for("\n")
        report = machine.serial.wait_for(PROMPT)
        elapsed = time.monotonic() - machine.started
        bus = machine.qmp.command("query-pci")
        problems = stands_still(machine)
        press_key(machine, case.key)
        # Past the key, the firmware's boot manager speaks again (U-Boot's distro boot script
        # says so, then tries the next boot target).
        machine.serial.wait_for("EFI LOAD FAILED: continuing..." if u_boot else "BdsDxe: ")
    finally:
        machine.close()
    linux, _ = run_linux(args.linux, bus, args.dbn, WIDTH, work)
    problems.insert(0, compare(report, linux))
    problems = [p for p in problems if p]
    if problems:
        raise Failure("; ".join(problems))
    location = next((row.strip() for row in report.split("\n") if row.startswith("Bus:")),
                    "no location row")
    return (f"{case.name}: {location}, rows as the Linux build's, the prompt, {STILL} s "
            f"unchanged, the {case.key} key moved the firmware on; boot to report {elapsed:.1f} s")


GRUB_CFG = """\
set timeout=-1
menuentry "tovrime from ext4" {
  search --no-floppy --file --set=root /boot/tovrime-x64.efi
  chainloader /boot/tovrime-x64.efi
}
"""


def grub_disk(args, work):
    """A GPT disk: an EFI system partition with GRUB alone (no pci.dbn), and an ext4 partition
    with /boot/tovrime-x64.efi, as Debian keeps boot images."""
    cfg = os.path.join(work, "grub.cfg")
    with open(cfg, "w") as f:
        f.write(GRUB_CFG)
    grub = os.path.join(work, "grubx64.efi")
    subprocess.run(["grub-mkstandalone", "-O", "x86_64-efi", "-o", grub,
                    "--modules=part_gpt ext2 chain search", "--locales=", "--fonts=",
                    "--themes=", f"boot/grub/grub.cfg={cfg}"], check=True)
    esp = os.path.join(work, "esp.img")
    fat_image(esp, {"EFI/BOOT/BOOTX64.EFI": grub})
    tree = os.path.join(work, "ext4", "boot")
    os.makedirs(tree)
    shutil.copy(os.path.join(args.efi, "tovrime-x64.efi"), tree)
    ext4 = os.path.join(work, "ext4.img")
    subprocess.run(["mkfs.ext4", "-q", "-d", os.path.dirname(tree), ext4, "8M"], check=True,
                   stdout=subprocess.DEVNULL)
    disk = os.path.join(work, "disk.img")
    mib = 1 << 20
    esp_mib = os.path.getsize(esp) // mib + 1
    with open(disk, "wb") as f:
        f.truncate((1 + esp_mib + 8 + 1) * mib)
    layout = (f"label: gpt\nstart=2048, size={esp_mib * 2048}, "
              "type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B\n"
              f"start={(1 + esp_mib) * 2048}, size={8 * 2048}, "
              "type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\n")
    subprocess.run(["sfdisk", "--quiet", disk], input=layout.encode(), check=True)
    with open(disk, "r+b") as f:
        for start, part in ((1, esp), (1 + esp_mib, ext4)):
            f.seek(start * mib)
            with open(part, "rb") as p:
                f.write(p.read())
    return disk


def boot_grub(case, args, work):
    disk = grub_disk(args, work)
    drives = ["-drive", f"if=none,id=disk,format=raw,file={disk}",
              "-device", "virtio-blk-pci,drive=disk"]
    machine = Machine(case, drives, work)
    try:
        machine.serial.wait_for("which entry is highlighted")
        machine.serial.wait_for("tovrime from ext4")
        machine.serial.type("\r")
        chosen = time.monotonic()
        report = machine.serial.wait_for(PROMPT)
        elapsed = time.monotonic() - chosen
        bus = machine.qmp.command("query-pci")
        problems = stands_still(machine)
        machine.serial.type(" ")
        machine.serial.wait_for("which entry is highlighted")  # GRUB draws its menu again
    finally:
        machine.close()
    # The report's names are those of the database inside the image: the build's pci.dbn.
    linux, _ = run_linux(args.linux, bus, args.dbn, WIDTH, work)
    # Before the image starts, GRUB clears the screen and prints the image's device path; the
    # report is the rows that follow.
    rows = linux.count("\n")
    problems.insert(0, compare("\n".join(report.split("\n")[-rows - 1:]), linux))
    problems = [p for p in problems if p]
    if problems:
        raise Failure("; ".join(problems))
    return (f"{case.name}: names from the database inside the image, the prompt, {STILL} s "
            f"unchanged, a key brought back GRUB's menu; menu choice to report {elapsed:.1f} s")


def same_bytes(case, args, work):
    """The media made again, two seconds later (a FAT date's step), into another folder, from
    copies of the inputs dated otherwise."""
    inputs = os.path.join(work, "inputs")
    os.makedirs(inputs)
    for arch in ("x64", "ia32", "aa64", "riscv64"):
        shutil.copy(os.path.join(args.efi, f"tovrime-{arch}.efi"), inputs)
    dbn = shutil.copy(args.dbn, os.path.join(inputs, "pci.dbn"))
    for name in os.listdir(inputs):
        os.utime(os.path.join(inputs, name), (1e9, 1e9))
    time.sleep(2)
    again = os.path.join(work, "again")
    subprocess.run([args.script, again, "--efi", inputs, "--dbn", dbn], check=True,
                   stdout=subprocess.DEVNULL)
    sizes = []
    for name in ("tovrime-boot.img", "tovrime-boot.iso", "tovrime-floppy.img"):
        first = os.path.join(args.boot, name)
        with open(first, "rb") as a, open(os.path.join(again, name), "rb") as b:
            if a.read() != b.read():
                raise Failure(f"{name} is not the same bytes when made again")
        sizes.append(f"{name} {os.path.getsize(first)} bytes")
    return f"{case.name}: made again, the same bytes: " + ", ".join(sizes)


ESP = "C12A7328-F81F-11D2-BA4B-00A0C93EC93B"
# The media's EFI system partition is an MBR partition, for BIOSes boot no GPT.
ESP_MBR_TYPE = "ef"


def layout(case, args, work):
    """Each medium's partition table holds one EFI system partition (the stick's from 1 MiB), and
    its FAT holds the four images and pci.dbn in \\EFI\\BOOT, byte for byte the inputs."""
    want = {"BOOTX64.EFI": "tovrime-x64.efi", "BOOTIA32.EFI": "tovrime-ia32.efi",
            "BOOTAA64.EFI": "tovrime-aa64.efi", "BOOTRISCV64.EFI": "tovrime-riscv64.efi"}
    want = {name: os.path.join(args.efi, source) for name, source in want.items()}
    want["PCI.DBN"] = args.dbn
    seen = []
    for name in ("tovrime-boot.img", "tovrime-boot.iso"):
        image = os.path.join(args.boot, name)
        table = json.loads(subprocess.run(["sfdisk", "--json", image], check=True,
                                          capture_output=True).stdout)["partitiontable"]
        esps = [p for p in table["partitions"] if p["type"].lower() == ESP_MBR_TYPE]
        if table["label"] != "dos" or len(esps) != 1:
            raise Failure(f"{name}: not an MBR with one EFI system partition (EFh): {table}")
        if name.endswith(".img") and (len(table["partitions"]) != 1 or esps[0]["start"] != 2048):
            raise Failure(f"{name}: the EFI system partition is not alone from 1 MiB: {table}")
        fat = f"{image}@@{esps[0]['start'] * 512}"
        listing = subprocess.run(["mdir", "-b", "-i", fat, "::/EFI/BOOT"], check=True,
                                 capture_output=True, text=True).stdout.split()
        files = sorted(entry.rsplit("/", 1)[1].upper() for entry in listing)
        if files != sorted(want):
            raise Failure(f"{name}: \\EFI\\BOOT holds {files}")
        for inside, source in want.items():
            copy = subprocess.run(["mtype", "-i", fat, f"::/EFI/BOOT/{inside}"], check=True,
                                  capture_output=True).stdout
            with open(source, "rb") as f:
                if copy != f.read():
                    raise Failure(f"{name}: {inside} is not {source}")
        seen.append(f"{name} partition {esps[0]['node'].rsplit('.', 1)[1][3:]}")
    return (f"{case.name}: one EFI system partition ({', '.join(seen)}), the four images and "
            "pci.dbn in \\EFI\\BOOT as built")


def check(case, args):
    work = tempfile.mkdtemp(prefix=f"tovrime-media-{case.name}-")
    try:
        if case.name == "same-bytes":
            return same_bytes(case, args, work)
        if case.name == "layout":
            return layout(case, args, work)
        if case.medium == "grub":
            return boot_grub(case, args, work)
        return boot_medium(case, args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--boot", required=True)
    parser.add_argument("--efi", required=True)
    parser.add_argument("--linux", required=True)
    parser.add_argument("--dbn", required=True)
    parser.add_argument("--script", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                         "scripts", "boot-image"))
    return run_matrix("efi-media-test", CASES, check, parser,
                      ("boot", "efi", "linux", "dbn", "script"))


if __name__ == "__main__":
    sys.exit(main())
