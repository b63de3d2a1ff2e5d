#!/usr/bin/env python3
"""Boots the media scripts/boot-image makes by legacy BIOS, as a person would: tovrime-boot.img as
a stick (an IDE disk, usb-storage on UHCI, EHCI and xHCI, virtio-blk), tovrime-boot.iso as a CD
(IDE, AHCI, usb-bot with scsi-cd) and written to a stick, tovrime-floppy.img as drive A:, on
Debian's SeaBIOS (QEMU pc and q35, TCG), and the floppy, the stick and the CD on Bochs with its
own BIOS. For each boot:

- the text screen read back from B8000h holds the Linux build's report for the same bus (QMP
  query-pci; on Bochs the bus its configuration lays out), row for row, then the prompt row
  "Press any key to continue.", and nothing below it;
- for 20 s nothing on the screen moves, the cursor neither;
- one key, and the BIOS goes on: its next boot device or its message that there is none;
- the medium is the same bytes after the boot as before (attached writable, no snapshot).

The faults: a different, larger pci.dbn copied over the stick's in clusters that are not
contiguous (its names, by BIOS and by UEFI), no pci.dbn (error 53), an I/O error at the
database's first sector (QEMU blkdebug: the error report, no hang), the 386 test's jump patched
out (the refusal). The media's layout is read back where they are made (scripts/boot-image,
tests/bios/boot_media_check.py).

With --stand-in FREEDOS.IMG, the media are stood in for by the FreeDOS floppy running TOVRIME.EXE
and NEXTBOOT.COM (as a floppy and as a CD in floppy emulation): that proves this test's device
lines, screen reading and key on the cases those media have.

Usage: bios_test.py --boot DIR --linux TOVRIME --dbn PCI.DBN [--only NAME ...] [--jobs N]
       bios_test.py --stand-in FREEDOS.IMG --exe TOVRIME.EXE --helpers DIR --linux TOVRIME
       --dbn PCI.DBN [--only NAME ...]
Needs root (unshare --mount), qemu-system-x86, seabios, bochs, bochsbios, vgabios, bochs-x,
xvfb, xdotool, mtools, dosfstools, xorriso, ovmf."""

import argparse
import hashlib
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from types import SimpleNamespace

# qemu_guest beside every group; the UEFI media test for the fragmented stick booted by OVMF.
sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../lib", "../uefi"]]
from boot_media_check import partitions  # noqa: E402
from qemu_guest import (HEIGHT, PROMPT, STILL, Failure, Qmp, mcopy, read_screen, reap, run_linux,  # noqa: E402
                        run_matrix, screen_from, taken_for_a_286, to_cp437)

MEDIA = {"stick": "tovrime-boot.img", "iso": "tovrime-boot.iso", "floppy": "tovrime-floppy.img"}
BOOT_TIMEOUT = 120  # seconds from start to the prompt; SeaBIOS takes a few, Bochs about 15
AFTER_KEY = 30  # seconds from the key to the BIOS's next boot device or its message
# What a BIOS writes when it goes on after int 18h: SeaBIOS, then Bochs's BIOS.
NEXT_DEVICE = (b"Booting from", b"No bootable device", b"Boot failed", b"FATAL: No bootable")
REFUSAL = b"Requires an 80386 or later"


@dataclass
class Case:
    name: str
    bios: str  # pc | q35 (SeaBIOS under QEMU) | bochs | uefi (OVMF, the fragmented copy)
    medium: str = "stick"  # stick | iso | floppy
    attach: str = "ide"  # how the medium is plugged in: see DRIVES, BOCHS_DRIVES
    # real | fragmented (another pci.dbn over the old one, in clusters apart) | missing |
    # eio (every read of the database's sector at byte `eio_at` fails)
    database: str = "real"
    eio_at: int = 0
    before_386: bool = False
    # A key put in the BIOS's keyboard buffer as the program reaches its prompt: it must be
    # read away, not taken for the prompt's key.
    key_waiting: bool = False


# A medium is attached writable and without snapshot: its hash after the boot shows that
# nothing was written.
def _drive(media="disk", *devices):
    """A medium's QEMU arguments: the drive (FILE filled in later) and the devices it sits on,
    the last of them first to boot."""
    args = ["-drive", "file={0},if=none,id=m,format=raw,media=" + media]
    for device in devices:
        args += ["-device", device]
    args[-1] += ",bootindex=0"
    return args


DRIVES = {
    "ide": _drive("disk", "ide-hd,drive=m"),
    "uhci": _drive("disk", "piix3-usb-uhci,id=uhci", "usb-storage,bus=uhci.0,drive=m"),
    "ehci": _drive("disk", "usb-ehci,id=ehci", "usb-storage,bus=ehci.0,drive=m"),
    "xhci": _drive("disk", "qemu-xhci,id=xhci", "usb-storage,bus=xhci.0,drive=m"),
    "virtio": _drive("disk", "virtio-blk-pci,drive=m"),
    # ide-cd sits on PIIX's IDE on pc and on ICH9's AHCI on q35.
    "cd": _drive("cdrom", "ide-cd,drive=m"),
    "usb-cd": _drive("cdrom", "qemu-xhci,id=xhci", "usb-bot,id=bot,bus=xhci.0",
                     "scsi-cd,bus=bot.0,drive=m"),
    "fda": ["-drive", "file={0},if=floppy,index=0,format=raw", "-boot", "a"],
}

CASES = [
    Case("pc-stick-ide", "pc", "stick", "ide"),
    Case("pc-stick-uhci", "pc", "stick", "uhci"),
    Case("pc-stick-ehci", "pc", "stick", "ehci"),
    Case("pc-stick-xhci", "pc", "stick", "xhci"),
    Case("pc-stick-virtio", "pc", "stick", "virtio"),
    Case("q35-stick-ahci", "q35", "stick", "ide"),
    Case("q35-stick-ehci", "q35", "stick", "ehci"),
    Case("q35-stick-xhci", "q35", "stick", "xhci"),
    Case("q35-stick-virtio", "q35", "stick", "virtio"),
    Case("pc-cd-ide", "pc", "iso", "cd"),
    Case("q35-cd-ahci", "q35", "iso", "cd"),
    Case("pc-cd-usb", "pc", "iso", "usb-cd"),
    Case("q35-cd-usb", "q35", "iso", "usb-cd"),
    Case("pc-iso-on-stick-xhci", "pc", "iso", "xhci"),
    Case("q35-iso-on-stick-xhci", "q35", "iso", "xhci"),
    Case("pc-floppy", "pc", "floppy", "fda"),
    Case("q35-floppy", "q35", "floppy", "fda"),
    Case("bochs-floppy", "bochs", "floppy", "floppy"),
    Case("bochs-stick-ata", "bochs", "stick", "disk"),
    Case("bochs-cd-atapi", "bochs", "iso", "cdrom"),
    Case("pc-stick-fragmented-dbn", "pc", "stick", "ide", database="fragmented"),
    Case("uefi-stick-fragmented-dbn", "uefi", "stick", "xhci", database="fragmented"),
    Case("pc-stick-no-dbn", "pc", "stick", "ide", database="missing"),
    Case("pc-floppy-no-dbn", "pc", "floppy", "fda", database="missing"),
    # The first read of the file fails between lines, a later one inside a line. QEMU's floppy
    # controller reads zeros where its image fails, and reports no error: no floppy case.
    Case("pc-stick-eio-first-sector", "pc", "stick", "ide", database="eio"),
    Case("q35-stick-eio-later-sector", "q35", "stick", "xhci", database="eio", eio_at=64 << 10),
    Case("pc-stick-key-waiting", "pc", "stick", "ide", key_waiting=True),
    Case("pc-stick-before-386", "pc", "stick", "ide", before_386=True),
    Case("pc-floppy-before-386", "pc", "floppy", "fda", before_386=True),
]


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.file_digest(f, "sha256").hexdigest()


# The media's file systems.

def fat_offset(case, image):
    """The byte offset of the FAT the BIOS-booted program reads on the medium: the floppy's
    whole image, or the stick's active partition."""
    if case.medium == "floppy":
        return 0
    with open(image, "rb") as f:
        active = [p for p in partitions(f.read(512), os.path.basename(image)) if p[0] == 0x80]
    if len(active) != 1:
        raise Failure(f"{os.path.basename(image)}: not one active partition")
    return active[0][2] * 512


def database_path(case):
    return "::/PCI.DBN" if case.medium == "floppy" else "::/EFI/BOOT/PCI.DBN"


def mtools(*command, capture=False):
    return subprocess.run(command, check=True, capture_output=capture,
                          env={**os.environ, "MTOOLS_NO_VFAT": "1"}).stdout


def clusters(fat, path):
    """The runs of clusters mshowfat lists for the file: [(first, last)]."""
    listing = mtools("mshowfat", "-i", fat, path, capture=True).decode()
    return [(int(a), int(b or a)) for a, b in re.findall(r"<(\d+)(?:-(\d+))?>", listing)]


def first_data_sector(fat_image, offset):
    """The 512-byte sector, from the image's start, of cluster 2 of the FAT at `offset`."""
    with open(fat_image, "rb") as f:
        f.seek(offset)
        bpb = f.read(64)
    per_sector, per_cluster, reserved, fats, roots = struct.unpack_from("<HBHBH", bpb, 11)
    fat_sectors = struct.unpack_from("<H", bpb, 22)[0] or struct.unpack_from("<I", bpb, 36)[0]
    root_sectors = (roots * 32 + per_sector - 1) // per_sector
    first = reserved + fats * fat_sectors + root_sectors
    return offset // 512 + first * per_sector // 512, per_cluster * per_sector // 512


def different_database(dbn, work):
    """Another pci.dbn, larger than the build's: 256 KiB of lines that match nothing, then the
    build's with the Intel vendor's name and the e1000's changed."""
    with open(dbn, "rb") as f:
        real = f.read()
    for old in (b"\nv 8086 ", b"\nd 8086100e "):
        at = real.find(old)
        if at < 0:
            raise Failure(f"no {old.strip()!r} line in {dbn}")
        real = real[:at + len(old)] + b"copied over: " + real[at + len(old):]
    filler = b"d ffffffff a line that names no function of this machine\r\n"
    path = os.path.join(work, "OTHER.DBN")
    with open(path, "wb") as f:
        f.write(filler * ((256 << 10) // len(filler)) + real)
    return path


def fragment_database(medium, case, dbn, work):
    """Deletes the medium's pci.dbn, writes three files and deletes the first and the last, then
    copies the other database over the gaps: its clusters are not one run."""
    fat = f"{medium}@@{fat_offset(case, medium)}"
    name = database_path(case)
    folder = name.rsplit("/", 1)[0]
    mtools("mdel", "-i", fat, name)
    for n in range(3):
        path = os.path.join(work, f"FILL{n}.BIN")
        with open(path, "wb") as f:
            f.write(bytes([n]) * (64 << 10))
        mcopy(fat, path, f"{folder[2:]}/FILL{n}.BIN")
    mtools("mdel", "-i", fat, f"{folder}/FILL0.BIN", f"{folder}/FILL2.BIN")
    mcopy(fat, dbn, name[2:])
    runs = clusters(fat, name)
    if len(runs) < 2:
        raise Failure(f"the copied-over pci.dbn lies in one run of clusters: {runs}")
    copy = mtools("mtype", "-i", fat, name, capture=True)
    with open(dbn, "rb") as f:
        if copy != f.read():
            raise Failure("mtools did not write the other pci.dbn as it is")
    return len(runs)


def eio_config(medium, case, work):
    """A blkdebug configuration that fails every read of the database's sector that holds its
    byte case.eio_at."""
    offset = fat_offset(case, medium)
    runs = clusters(f"{medium}@@{offset}", database_path(case))
    cluster2, per_cluster = first_data_sector(medium, offset)
    chain = [cluster for first, last in runs for cluster in range(first, last + 1)]
    cluster = chain[case.eio_at // (per_cluster * 512)]
    sector = cluster2 + (cluster - 2) * per_cluster + case.eio_at % (per_cluster * 512) // 512
    path = os.path.join(work, "blkdebug.conf")
    with open(path, "w") as f:
        f.write(f'[inject-error]\nevent = "read_aio"\nerrno = "5"\nsector = "{sector}"\n')
    return path


def prepared_medium(case, args, work):
    """The case's own copy of its medium, with the case's database and program: (path, database
    the Linux build reads, drive file for QEMU)."""
    medium = os.path.join(work, MEDIA[case.medium])
    shutil.copyfile(os.path.join(args.boot, MEDIA[case.medium]), medium)
    os.chmod(medium, 0o644)
    database = args.dbn
    if case.before_386:
        # The floppy holds TOVRIME.EXE too, in its FAT: the BIOS program is in the reserved
        # sectors before it.
        end = None
        if case.medium == "floppy":
            with open(medium, "rb") as f:
                end = struct.unpack_from("<H", f.read(512), 14)[0] * 512
        taken_for_a_286(os.path.join(args.boot, MEDIA[case.medium]), medium, end)
    if case.database == "fragmented":
        database = different_database(args.dbn, work)
        fragment_database(medium, case, database, work)
    elif case.database == "missing":
        mtools("mdel", "-i", f"{medium}@@{fat_offset(case, medium)}", database_path(case))
        database = None
    drive = medium
    if case.database == "eio":
        drive = f"blkdebug:{eio_config(medium, case, work)}:{medium}"
        database = None  # the report up to its error row is the one without a database
    return medium, database, drive


# The machines.

def prompt_address(medium):
    """The linear address of the prompt's first int 16h call ("mov $1,%ah; int $0x16"), in
    the program as the stick's MBR code loads it: from the sectors the MBR names at 1B0h (the
    first) to 1000:0000h."""
    with open(medium, "rb") as f:
        first = struct.unpack_from("<I", f.read(512), 0x1B0)[0]
        f.seek(first * 512)
        program = f.read(64 << 10)
    at = program.find(b"\xB4\x01\xCD\x16")
    if at < 0 or program.find(b"\xB4\x01\xCD\x16", at + 1) >= 0:
        raise Failure("the prompt's int 16h call is not found once in the program")
    return 0x10000 + at


class GdbStub:
    """QEMU's gdbstub on a socket, spoken to in the remote protocol's packets."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.connect(path)
        self.sock.settimeout(BOOT_TIMEOUT)
        self.replies = self.sock.makefile("rb")
        self.sock.sendall(b"+")

    def packet(self, body, want):
        self.sock.sendall(b"$%s#%02x" % (body, sum(body) % 256))
        reply = b""
        while not reply.endswith(b"#"):
            reply += self.replies.read(1)
        self.replies.read(2)  # the checksum
        self.sock.sendall(b"+")
        reply = reply[reply.index(b"$") + 1:-1]
        if not reply.startswith(want):
            raise Failure(f"gdbstub answered {reply!r} to {body!r}, not {want!r}")

    def detach(self):
        self.sock.sendall(b"$D#44")  # the machine runs on
        self.sock.close()


class Seabios:
    """qemu-system-i386 with Debian's SeaBIOS, TCG, and QMP on a socket."""

    def __init__(self, case, drive, work, stop_at=None):
        qmp_path = os.path.join(work, "qmp.sock")
        command = ["qemu-system-i386", "-M", case.bios, "-accel", "tcg", "-m", "32",
                   "-nodefaults", "-vga", "std", "-nic", "none", "-device", "e1000",
                   "-display", "none", *(a.format(drive) for a in DRIVES[case.attach]),
                   "-qmp", f"unix:{qmp_path},server=on,wait=off"]
        gdb_path = os.path.join(work, "gdb.sock")
        if stop_at is not None:
            command += ["-S", "-gdb", f"unix:{gdb_path},server=on,wait=off"]
        self.work = work
        self.started = time.monotonic()
        self.proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.qmp = Qmp(qmp_path, self.started + BOOT_TIMEOUT)
        if stop_at is not None:
            self.key_waiting_at(GdbStub(gdb_path), stop_at)

    @staticmethod
    def key_waiting_at(gdb, address):
        """Runs the machine to `address` (a hardware breakpoint), puts the key "a" in the BIOS's
        empty keyboard buffer there (at 0040:001Eh, the tail at 0040:001Ch one word on) and lets
        the machine go on."""
        gdb.packet(b"Z1,%x,1" % address, b"OK")
        gdb.packet(b"c", b"T05")
        gdb.packet(b"m41a,4", b"1e001e00")
        gdb.packet(b"M41e,2:611e", b"OK")
        gdb.packet(b"M41c,2:2000", b"OK")
        gdb.packet(b"z1,%x,1" % address, b"OK")
        gdb.detach()

    def screen(self):
        return read_screen(self.qmp, self.work)[0]

    def key(self):
        self.qmp.command("send-key", keys=[{"type": "qcode", "data": "spc"}])

    def bus(self):
        return self.qmp.command("query-pci")

    def close(self):
        try:
            self.qmp.command("quit")
        except (Failure, OSError):
            pass
        reap(self.proc)


# Bochs's i440FX as its configuration below lays it out; the e1000 in PCI slot 1 is 00:02.0.
BOCHS_BUS = [{"bus": 0, "devices": [
    {"slot": 0, "function": 0, "class_info": {"class": 0x0600},
     "id": {"vendor": 0x8086, "device": 0x1237}},
    {"slot": 1, "function": 0, "class_info": {"class": 0x0601},
     "id": {"vendor": 0x8086, "device": 0x7000}},
    {"slot": 1, "function": 1, "class_info": {"class": 0x0101},
     "id": {"vendor": 0x8086, "device": 0x7010}},
    {"slot": 1, "function": 3, "class_info": {"class": 0x0680},
     "id": {"vendor": 0x8086, "device": 0x7113}},
    {"slot": 2, "function": 0, "class_info": {"class": 0x0200},
     "id": {"vendor": 0x8086, "device": 0x100E}},
]}]

BOCHS_DRIVES = {
    "floppy": "floppya: 1_44={0}, status=inserted\nboot: floppy\n",
    "disk": "ata0-master: type=disk, path={0}, mode=flat\nboot: disk\n",
    "cdrom": "ata0-master: type=cdrom, path={0}, status=inserted\nboot: cdrom\n",
}

# Its BIOS reports "No bootable device" as a panic: reported, not fatal, so that the machine stays
# and its screen can be read.
BOCHSRC = """\
megs: 32
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
display_library: x
pci: enabled=1, chipset=i440fx, slot1=e1000
e1000: enabled=1, mac=52:54:00:12:34:56, ethmod=null
cpu: count=1, ips=20000000
clock: sync=none
log: {log}
panic: action=report
error: action=report
info: action=ignore
debug: action=ignore
"""


class Bochs:
    """Bochs 2.7 with its own BIOS and the LGPL VGA BIOS, its X window on an Xvfb of its own.
    Debian builds Bochs with its debugger: the screen is read by stopping the machine (SIGINT)
    and dumping memory (xp); the key goes to its window through XTEST (xdotool)."""

    def __init__(self, case, drive, work):
        self.work = work
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      "800x600x24", "-nolisten", "tcp"], pass_fds=[write],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            display = f.readline().strip()
        self.env = {**os.environ, "DISPLAY": ":" + display}
        rc = os.path.join(work, "bochsrc")
        with open(rc, "w") as f:
            f.write(BOCHSRC.format(log=os.path.join(work, "bochs.log")) +
                    BOCHS_DRIVES[case.attach].format(drive))
        self.started = time.monotonic()
        self.proc = subprocess.Popen(["bochs-bin", "-q", "-f", rc], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     env=self.env, cwd=work)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.debugger_prompt()
        self.resume()

    def read_until(self, ended, what, interrupt=False):
        """The debugger's output until `ended(output)` holds. With `interrupt`, the running
        machine is stopped: Bochs takes SIGINT only once its simulation loop runs, so the signal
        goes again each second until the debugger answers."""
        out, deadline, signalled = b"", time.monotonic() + 30, 0.0
        while not ended(out):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise Failure(f"Bochs's debugger {what}: {out[-300:]!r}")
            if interrupt and time.monotonic() - signalled > 1:
                self.proc.send_signal(signal.SIGINT)
                signalled = time.monotonic()
            try:
                out += os.read(self.proc.stdout.fileno(), 65536)
            except BlockingIOError:
                time.sleep(0.01)
        return out

    def debugger_prompt(self, interrupt=False):
        """The output up to the debugger's next prompt ("<bochs:N> ")."""
        return self.read_until(lambda out: re.search(rb"<bochs:\d+> $", out),
                               "gave no prompt", interrupt)

    def resume(self):
        """Continues the machine once the debugger has read the command in whole: a SIGINT
        while its line reader echoes the command stops Bochs for good."""
        self.proc.stdin.write(b"c\n")
        self.proc.stdin.flush()
        self.read_until(lambda out: out.endswith(b"c\n"), "did not take the command")

    def memory(self, address, size):
        self.proc.stdin.write(b"xp /%dbx 0x%x\n" % (size, address))
        self.proc.stdin.flush()
        out = self.debugger_prompt().split(b"\n", 1)[1]
        values = [int(v, 16) for v in re.findall(rb"\t0x([0-9a-f]{2})\b", out)]
        if len(values) != size:
            raise Failure(f"Bochs's xp gave {len(values)} bytes, not {size}")
        return bytes(values)

    def screen(self):
        self.debugger_prompt(interrupt=True)
        screen, _ = screen_from(self.memory)
        self.resume()
        return screen

    def key(self):
        window = subprocess.run(["xdotool", "search", "--class", "bochs"], env=self.env,
                                check=True, capture_output=True, text=True).stdout.split()[0]
        subprocess.run(["xdotool", "mousemove", "--window", window, "10", "10", "key", "space"],
                       env=self.env, check=True)

    def bus(self):
        return BOCHS_BUS

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.xvfb.terminate()
        self.xvfb.wait()


# One boot.

def report_rows(linux_out, width):
    rows = linux_out.split("\n")
    if rows and rows[-1] == "":
        rows.pop()
    return [to_cp437(row).ljust(width) for row in rows]


def find_prompt(screen):
    """The row of the prompt, the last row on the screen that holds it alone, or None."""
    for n in range(HEIGHT - 1, -1, -1):
        if screen.rows[n].rstrip() == PROMPT.encode():
            return n
    return None


def wait_for_prompt(machine, deadline):
    while time.monotonic() < deadline:
        screen = machine.screen()
        if find_prompt(screen) is not None:
            return screen
        time.sleep(0.2)
    shown = "\n".join("  |" + r.decode("cp437") for r in machine.screen().rows)
    raise Failure(f"no prompt within {BOOT_TIMEOUT} s; the screen:\n{shown}")


def screen_problems(screen, want):
    """What differs from `want` (the rows above the prompt) on the screen: [problem]."""
    at = find_prompt(screen)
    problems = []
    if screen.width != 80:
        problems.append(f"{screen.width} columns, not 80")
    top = at - len(want)
    if top < 0:
        return problems + [f"the prompt on row {at + 1}: no room above it for the report"]
    for n, (got, row) in enumerate(zip(screen.rows[top:at], want), start=top + 1):
        if got != row:
            problems.append(f"row {n}: {got.decode('cp437')!r}\n"
                            f"        not {row.decode('cp437')!r}")
    # The cells' attributes as TOVRIME.EXE leaves them: light grey on black.
    attributes = set(screen.cells[top * 2 * screen.width + 1:(at + 1) * 2 * screen.width:2])
    if attributes != {0x07}:
        problems.append(f"attributes in the report and the prompt: {sorted(attributes)}, not 07h")
    below = [n + 1 for n in range(at + 1, HEIGHT) if screen.rows[n].strip()]
    if below:
        problems.append(f"rows below the prompt not empty: {below}")
    return problems


def boot(case, args, work):
    medium, database, drive = prepared_medium(case, args, work)
    before = sha256(medium)
    if case.bios == "bochs":
        machine = Bochs(case, drive, work)
    else:
        machine = Seabios(case, drive, work, prompt_address(medium) if case.key_waiting else None)
    try:
        wait_for_prompt(machine, machine.started + BOOT_TIMEOUT)
        elapsed = time.monotonic() - machine.started
        bus = machine.bus()
        time.sleep(1)
        screen = machine.screen()
        time.sleep(STILL)
        later = machine.screen()
        problems = []
        if later.cells != screen.cells or later.cursor != screen.cursor:
            problems.append(f"the screen changed within {STILL} s")
        machine.key()
        deadline = time.monotonic() + AFTER_KEY
        seen = set(screen.rows)
        went_on = None
        while went_on is None and time.monotonic() < deadline:
            time.sleep(0.5)
            new = [row for row in machine.screen().rows if row not in seen]
            went_on = next((row[row.find(m):] for row in new for m in NEXT_DEVICE if m in row),
                           None)
        if went_on is None:
            problems.append(f"the BIOS did not go on within {AFTER_KEY} s of the key")
    finally:
        machine.close()
    if case.before_386:
        want = [REFUSAL.ljust(80)]
    else:
        linux_out, _ = run_linux(args.linux, bus, database, 80, work)
        want = report_rows(linux_out, 80)
        if case.database == "eio":
            want = eio_report(screen, want, case.eio_at)
    problems += screen_problems(screen, want)
    if sha256(medium) != before:
        problems.append("the medium's bytes changed")
    if problems:
        shown = "\n".join("  |" + r.decode("cp437") for r in screen.rows)
        raise Failure("; ".join(problems) + f"\n  screen:\n{shown}")
    location = next((r.decode("cp437").strip() for r in screen.rows if r.startswith(b"Bus:")),
                    "no location row")
    last = screen.rows[find_prompt(screen) - 1].decode("cp437").strip()
    compared = "expected" if case.before_386 else "the Linux build's"
    return (f"{case.name}: {location}, rows as {compared} down to {last!r}, the prompt, {STILL} s "
            "unchanged, the key: "
            f"{went_on.decode('cp437').strip()!r}, the medium unchanged; "
            f"boot to report {elapsed:.1f} s")


def eio_report(screen, want, eio_at):
    """The Linux report without a database has "Error 53 at pgm-ctr: 310" as its last row. A
    sector the BIOS cannot read is reported as a failed read: at 320 where the read starts
    between lines (the file's first), at 330 inside a line; with the DOS code of the int 13h
    status: 71 not ready, 72 CRC, seek or sector not found, 57 anything else."""
    location = 330 if eio_at else 320
    at = find_prompt(screen)
    shown = screen.rows[at - 1].decode("cp437").strip() if at else ""
    number = re.fullmatch(rf"Error (57|71|72) at pgm-ctr: {location}", shown)
    code = number.group(1) if number else "57, 71 or 72"
    if not want[-1].startswith(b"Error 53 at pgm-ctr: 310"):
        raise Failure(f"the Linux build without a database ended {want[-1]!r}")
    return want[:-1] + [to_cp437(f"Error {code} at pgm-ctr: {location}").ljust(80)]


def uefi_fragmented(case, args, work):
    """The fragmented copy of the stick booted by OVMF (x64, q35) as tests/uefi/efi_media_test.py
    boots the stick: the names are those of the copied-over database. That test attaches the
    stick read-only, so there is no unchanged-medium check to make here."""
    from efi_media_test import Case as EfiCase, boot_medium
    from efi_test import nic
    medium, database, _ = prepared_medium(case, args, work)
    shown = boot_medium(EfiCase(case.name, "x64-q35", "stick", nic("e1000")),
                        SimpleNamespace(boot=work, linux=args.linux, dbn=database), work)
    runs = clusters(f"{medium}@@{fat_offset(case, medium)}", database_path(case))
    return shown + f"; pci.dbn in {len(runs)} runs of clusters"


def check(case, args):
    work = tempfile.mkdtemp(prefix=f"tovrime-bios-{case.name}-")
    try:
        if case.bios == "uefi":
            return uefi_fragmented(case, args, work)
        return boot(case, args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


# The stand-in media, for this test's own proof before the real media exist.

def stand_in_media(args, out):
    """A FreeDOS floppy that runs TOVRIME.EXE, then NEXTBOOT.COM, and the same floppy as the
    floppy-emulation image of a CD."""
    floppy = os.path.join(out, MEDIA["floppy"])
    shutil.copyfile(args.stand_in, floppy)
    os.chmod(floppy, 0o644)
    texts = {"CONFIG.SYS": "SWITCHES=/N /F\r\nFILES=20\r\nSHELL=A:\\COMMAND.COM /E:512 /P\r\n",
             "AUTOEXEC.BAT": "@ECHO OFF\r\nCLS\r\nA:\\TOVRIME\r\nA:\\NEXTBOOT\r\n"}
    for name, text in texts.items():
        path = os.path.join(out, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        mcopy(floppy, path, name)
    for name, path in (("TOVRIME.EXE", args.exe), ("PCI.DBN", args.dbn),
                       ("NEXTBOOT.COM", os.path.join(args.helpers, "NEXTBOOT.COM"))):
        mcopy(floppy, path, name)
    tree = os.path.join(out, "tree")
    os.makedirs(tree)
    shutil.copy(floppy, os.path.join(tree, "floppy.img"))
    subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", "-o", os.path.join(out, MEDIA["iso"]),
                    "-b", "floppy.img", "-c", "boot.cat", tree], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--boot")
    parser.add_argument("--linux", required=True)
    parser.add_argument("--dbn", required=True)
    parser.add_argument("--stand-in")
    parser.add_argument("--exe")
    parser.add_argument("--helpers")
    cases, paths = CASES, ["linux", "dbn"]
    if "--stand-in" in sys.argv:
        stand_in = tempfile.mkdtemp(prefix="tovrime-bios-stand-in-")
        sys.argv += ["--boot", stand_in]
        paths += ["stand_in", "exe", "helpers"]
        cases = [c for c in CASES if c.database == "real" and not c.before_386 and
                 (c.medium == "floppy" or c.attach in ("cd", "usb-cd", "cdrom"))]
    else:
        paths.append("boot")
    try:
        if "--stand-in" in sys.argv:
            args = parser.parse_known_args()[0]
            for name in paths:
                setattr(args, name, os.path.abspath(getattr(args, name)))
            stand_in_media(args, stand_in)
        return run_matrix("bios-test", cases, check, parser, paths)
    finally:
        if "--stand-in" in sys.argv:
            shutil.rmtree(stand_in, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
