"""What the DOS, BIOS and UEFI tests and their benchmarks share: QEMU's QMP, the text screen read
back from a PC's memory, and the Linux build's report for the bus QEMU lists (query-pci), run on
that bus laid out as a sysfs tree in a private mount namespace."""

import concurrent.futures
import fcntl
import json
import lzma
import os
import pty
import shutil
import socket
import struct
import subprocess
import termios
import time
from dataclasses import dataclass


class Failure(Exception):
    pass


HEIGHT = 25  # rows of the text screen in mode 3
PROMPT = "Press any key to continue."  # the row after the report, on every boot medium
STILL = 20  # seconds the report must stand unchanged at the prompt


class Qmp:
    def __init__(self, path, deadline):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline:
                    raise Failure("QMP socket never came up")
                time.sleep(0.05)
        self.file = self.sock.makefile("rw")
        self.file.readline()
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.file.write(json.dumps(message) + "\n")
        self.file.flush()
        while True:
            line = self.file.readline()
            if not line:
                raise Failure(f"QMP closed during {name}")
            reply = json.loads(line)
            if "error" in reply:
                raise Failure(f"QMP {name}: {reply['error']}")
            if "return" in reply:
                return reply["return"]

    def bus_and_quit(self):
        """The bus as QEMU lists it, then the end of the machine."""
        bus = self.command("query-pci")
        self.command("quit")
        return bus

    def memory(self, address, size, work):
        path = os.path.join(work, "memory.bin")
        self.command("pmemsave", val=address, size=size, filename=path)
        with open(path, "rb") as f:
            return f.read()


# Debian's AAVMF_VARS.fd is all zeros: AAVMF formats its variable store on its first boot and
# writes a boot option for each device it finds, and under TCG a boot that writes its store stops
# for good after the firmware's banner about one time in fifty, before any image is loaded. Each
# AArch64 machine therefore boots from the store its own first boot left, as a real machine's is
# after its first start: tests/fixtures/aavmf-vars/CASE.fd.xz. A run with
# TOVRIME_KEEP_AAVMF_VARS=DIR (and DIR empty of that case) boots from the empty store and keeps
# what each case leaves in DIR.
AAVMF_EMPTY = "/usr/share/AAVMF/AAVMF_VARS.fd"
AAVMF_STORES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "aavmf-vars")


def aavmf_variables(name, first=AAVMF_EMPTY):
    """The variable store the AArch64 machine `name` boots from; FIRST the template its first
    boot started from."""
    keep = os.environ.get("TOVRIME_KEEP_AAVMF_VARS")
    if keep and not os.path.exists(os.path.join(keep, name + ".fd.xz")):
        return first
    path = os.path.join(AAVMF_STORES, name + ".fd.xz")
    if not os.path.exists(path):
        raise Failure(f"no {path}: make it with TOVRIME_KEEP_AAVMF_VARS (tests/lib/qemu_guest.py)")
    return path


def keep_variables(name, path):
    """Under TOVRIME_KEEP_AAVMF_VARS, the store that the machine `name` left."""
    keep = os.environ.get("TOVRIME_KEEP_AAVMF_VARS")
    if keep and os.path.exists(path):
        os.makedirs(keep, exist_ok=True)
        with open(path, "rb") as source, lzma.open(os.path.join(keep, name + ".fd.xz"), "wb",
                                                   preset=9) as target:
            shutil.copyfileobj(source, target, 1 << 20)


def copy_variables(template, path):
    """The firmware's variable store for one boot: a copy of `template`, unpacked if xz."""
    if template.endswith(".xz"):
        with lzma.open(template) as source, open(path, "wb") as target:
            shutil.copyfileobj(source, target, 1 << 20)
    else:
        shutil.copyfile(template, path)


@dataclass
class Screen:
    width: int
    rows: list  # bytes of each row, its characters
    attributes: set
    cursor: tuple  # (row, column), from 0
    cells: bytes  # characters and attributes as the video memory holds them


def screen_from(memory):
    """The text screen as the BIOS data area describes it, read through `memory(address, size)`:
    (Screen, the data area's bytes)."""
    bda = memory(0x400, 0x100)
    width = struct.unpack_from("<H", bda, 0x4A)[0]
    mode = bda[0x49]
    page = bda[0x62]
    start = struct.unpack_from("<H", bda, 0x4E)[0]
    cursor = bda[0x51 + 2 * page], bda[0x50 + 2 * page]
    base = 0xB0000 if mode == 7 else 0xB8000
    cells = memory(base + start, width * HEIGHT * 2)
    rows = [bytes(cells[(r * width + c) * 2] for c in range(width)) for r in range(HEIGHT)]
    attributes = {cells[i] for i in range(1, len(cells), 2)}
    return Screen(width, rows, attributes, cursor, cells), bda


def read_screen(qmp, work):
    """The text screen of a QEMU machine: (Screen, the BIOS data area's bytes)."""
    return screen_from(lambda address, size: qmp.memory(address, size, work))


def mcopy(image, source, name):
    """`source` into the FAT image (or IMAGE@@OFFSET) as `name`, an 8.3 path."""
    subprocess.run(["mcopy", "-o", "-i", image, source, "::" + name], check=True,
                   env={**os.environ, "MTOOLS_NO_VFAT": "1"})


def taken_for_a_286(program, path, end=None):
    """A copy of `program` (TOVRIME.EXE, or a medium that holds the BIOS-booted program) at
    `path`, with the jump that the 386 test takes ("test $0xF000,%ax; jnz") made two NOPs, so
    that the refusal runs as it would on an older processor. The jump is looked for, and must
    be found once, in the bytes before `end` (all of them if None)."""
    with open(program, "rb") as f:
        data = bytearray(f.read())
    at = data.find(b"\xA9\x00\xF0\x75", 0, end)
    if at < 0 or data.find(b"\xA9\x00\xF0\x75", at + 1, end) >= 0:
        raise Failure(f"the 386 test's jump is not found once in {os.path.basename(program)}")
    data[at + 3:at + 5] = b"\x90\x90"
    with open(path, "wb") as f:
        f.write(data)
    return path


def reap(proc):
    """Waits for QEMU to end after a quit, and ends it if it does not."""
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def sysfs_tree(bus_list, root):
    """The functions QEMU lists, as /sys/bus/pci/devices shows them: class and config."""
    def walk(buses):
        for bus in buses:
            for device in bus["devices"]:
                name = "0000:%02x:%02x.%x" % (bus["bus"], device["slot"], device["function"])
                path = os.path.join(root, name)
                os.makedirs(path)
                klass = device["class_info"]["class"]
                with open(os.path.join(path, "class"), "w") as f:
                    # query-pci gives base class and sub-class; the emulated NICs' interface is 0.
                    f.write("0x%06x\n" % (klass << 8))
                with open(os.path.join(path, "config"), "wb") as f:
                    f.write(struct.pack("<HH", device["id"]["vendor"], device["id"]["device"]))
                    f.write(bytes(252))
                if "pci_bridge" in device and "devices" in device["pci_bridge"]:
                    walk([{"bus": device["pci_bridge"]["bus"]["secondary"],
                           "devices": device["pci_bridge"]["devices"]}])
    walk(bus_list)


def run_linux(program, bus_list, database, width, work):
    """The Linux build's report for the same bus, with `database` (a path, or None for none) as
    pci.dbn in its current directory, on a terminal `width` columns wide: (output, status). A
    bus_list of None is a machine without PCI: neither sysfs's bus nor /proc/bus/pci there."""
    root = os.path.join(work, "sysfs")
    os.makedirs(root)
    if bus_list is None:
        mounts = 'mount -t tmpfs none /sys/bus/pci && mount -t tmpfs none /proc/bus && exec "$2"'
    else:
        sysfs_tree(bus_list, root)
        mounts = 'mount --bind "$1" /sys/bus/pci/devices && exec "$2"'
    cwd = os.path.join(work, "linux")
    os.makedirs(cwd)
    if database is not None:
        shutil.copyfile(database, os.path.join(cwd, "pci.dbn"))
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, width, 0, 0))
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.OPOST  # the bytes as written: no CR added before LF
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    proc = subprocess.Popen(
        ["unshare", "--mount", "sh", "-c", mounts, "sh", root, program],
        cwd=cwd, stdout=slave, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    os.close(slave)
    out = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    os.close(master)
    status = proc.wait()
    return out.decode("utf-8"), status


def repeated_database(dbn, mib, path):
    """The real database over and over to `mib` MiB, then once more, so that the adapter's lines
    come last: a long scan for the benchmarks. Returns its size."""
    real = open(dbn, "rb").read()
    with open(path, "wb") as f:
        written = 0
        while written < (mib << 20):
            f.write(real)
            written += len(real)
        f.write(real)
    return os.path.getsize(path)


def to_cp437(text):
    # The report's texts and pci.ids' names are printable: the codec's glyphs above 7Fh are the
    # Linux build's.
    return text.encode("cp437")


def run_matrix(title, cases, check, parser, paths):
    """Runs `check(case, args)` for every case (or those --only names) side by side, prints a
    line for each and a summary, and returns the exit status. `paths` are the arguments made
    absolute, since each case works in a directory of its own."""
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--jobs", type=int, default=max(2, os.cpu_count() or 2))
    args = parser.parse_args()
    for name in paths:
        setattr(args, name, os.path.abspath(getattr(args, name)))
    chosen = [c for c in cases if not args.only or c.name in args.only]
    failed = 0
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(check, case, args): case for case in chosen}
        for future in concurrent.futures.as_completed(futures):
            case = futures[future]
            try:
                print("ok   " + future.result(), flush=True)
            except Exception as error:  # every case is reported, whatever went wrong
                failed += 1
                print(f"FAIL {case.name}: {error}", flush=True)
    print(f"{title}: {len(chosen) - failed} of {len(chosen)} cases passed in "
          f"{time.monotonic() - started:.1f} s")
    return 1 if failed else 0
