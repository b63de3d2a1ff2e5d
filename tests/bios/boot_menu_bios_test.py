#!/usr/bin/env python3
"""The GRUB menu entry of the BIOS program, on this system with grub-pc-bin and the package that
installs /boot/tovrime/tovrime.bin installed (CI: a fresh Debian 12 root).

As tests/uefi/boot_menu_test.py does, the system's /boot is copied into a chroot on a loop device, here
an MBR disk of two ext4 partitions, / and /boot, with /sys/firmware a tmpfs:
- no EFI variables: the entry "Network adapter (tovrime)", linux16 /tovrime/tovrime.bin and
  initrd16 /tovrime/pci.dbn; without pci.dbn, no initrd16 line; GRUB_DISABLE_TOVRIME=true, or EFI
  variables (an EFI system): no such entry.
Then grub-install --target=i386-pc puts GRUB onto the disk, grub-mkconfig makes its grub.cfg, and
the disk boots under SeaBIOS on QEMU's pc and q35 (-nic none, an e1000 without a back end), GRUB's
menu on the serial console:
- GRUB's limit on the real-mode part, tried at its command line: the entry probe
  (tests/bios/linux16/probe.S, the program's header) with 65 setup sectors is refused, with 64 it is
  started with the database as its initrd, and tells the state it was started in; its int 19h
  brings the menu back;
- the entry chosen from the menu: the text screen (B8000h, read over QMP) ends with the Linux
  build's report for the same bus and the prompt row, which stays for PROMPT_WAIT seconds; a key
  (QMP send-key) brings GRUB's menu back;
- linux16 without initrd16 at the command line: the Linux build's report without a database
  (error 53) and the prompt;
- on pc, the program started at 0F00:0000h by a loader of the protocol's kind of our own
  (tests/bios/linux16/low_loader.S), so that it moves itself up over its own bytes: the same report
  without a database, and the key's int 19h starts it again.

Usage: unshare -m boot_menu_bios_test.py --linux TOVRIME --probe-dir DIR [--only pc|q35 ...]
(as root, in a mount namespace of its own, where /usr/share/tovrime is hidden; DIR holds probe64.bin and probe65.bin from
tests/bios/linux16/build)"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../uefi", "../lib"]]
from boot_menu_test import TITLE, Root, run  # noqa: E402
from efi_test import Serial  # noqa: E402
from qemu_guest import Failure, Qmp, reap, run_linux, to_cp437  # noqa: E402

WAIT = 180
PROMPT = b"Press any key to continue."
PROMPT_WAIT = 10
HEIGHT = 25
PROGRAM = "boot/tovrime/tovrime.bin"
DATABASE = "boot/tovrime/pci.dbn"
TREE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class BiosRoot(Root):
    """The chroot on an MBR disk: / and /boot, ext4 both, /boot the active partition. Each
    partition is a loop device of its own over its sectors, not the disk's loop device's
    partition: Debian 12's GRUB finds where a partition starts only by HDIO_GETGEO, which a loop
    device's partitions do not answer, so grub-install cannot place /boot on one of them ("cannot
    find a GRUB drive"). On a device of its own, /boot is found by its UUID, as on any disk."""

    SIZE = "192M"
    TABLE = "label: dos\nstart=1M, size=96M, type=83\ntype=83, bootable\n"
    PARTITIONS = {1: ("ext4", "/"), 2: ("ext4", "/boot")}

    def __init__(self, work):
        super().__init__(work)
        self.loops = {}

    def partition(self, number):
        if number not in self.loops:
            table = json.loads(run("sfdisk", "-J", self.image).stdout)["partitiontable"]
            entry = table["partitions"][number - 1]
            self.loops[number] = run(
                "losetup", "-f", "--show", "-o", str(entry["start"] * 512), "--sizelimit",
                str(entry["size"] * 512), self.image).stdout.strip()
        return self.loops[number]

    def unmount(self):
        super().unmount()
        for loop in self.loops.values():
            subprocess.run(["losetup", "-d", loop], check=False)
        self.loops.clear()


def entry_lines(entry):
    """The linux16 and initrd16 lines of the tovrime entry, or None when there is none."""
    if TITLE not in entry:
        return None
    return [line.strip() for line in entry.splitlines()
            if line.strip().startswith(("linux16", "initrd16", "chainloader"))]


def menu_cases(root):
    database = root.file(DATABASE)
    kept = os.path.join(root.work, "pci.dbn")
    shutil.copyfile(database, kept)
    cases = [
        ("BIOS", False, None, True,
         ["linux16 /tovrime/tovrime.bin", "initrd16 /tovrime/pci.dbn"]),
        ("BIOS, no pci.dbn", False, None, False, ["linux16 /tovrime/tovrime.bin"]),
        ("BIOS, GRUB_DISABLE_TOVRIME=true", False, "GRUB_DISABLE_TOVRIME=true", True, None),
        ("EFI variables", True, None, True, None),
    ]
    problems = []
    for name, efivars, setting, with_database, want in cases:
        root.efivars(present=efivars)
        root.setting(setting)
        if with_database:
            shutil.copyfile(kept, database)
        elif os.path.exists(database):
            os.unlink(database)
        entry = root.entry()
        got = entry_lines(entry)
        if efivars and got and not any(line.startswith("linux16") for line in got):
            got = None  # the UEFI images' entries, where their image is installed
        if got != want:
            problems.append(f"{name}: {got}, not {want}:\n{entry}")
        else:
            print(f"ok   grub-mkconfig, {name}: " + ("; ".join(got) if got else "no BIOS entry"),
                  flush=True)
    shutil.copyfile(kept, database)
    if problems:
        raise Failure("\n".join(problems))


def install_grub(root, probes):
    """GRUB for BIOS onto the disk, its menu on the serial console as well as the screen, no
    countdown, the BIOS entry the default; the probes beside the program."""
    for name in ("probe64.bin", "probe65.bin"):
        shutil.copyfile(os.path.join(probes, name), root.file("boot/tovrime/" + name))
    root.efivars(present=False)
    root.setting('GRUB_TERMINAL="serial console"\n'
                 'GRUB_SERIAL_COMMAND="serial --unit=0 --speed=115200"\n'
                 "GRUB_TIMEOUT=-1\nGRUB_DEFAULT=tovrime-bios")
    # /boot's own loop device has no partition table: the core image needs the MBR's module too.
    root.chroot("grub-install", "--target=i386-pc", "--modules=part_msdos", root.device)
    root.chroot("grub-mkconfig", "-o", "/boot/grub/grub.cfg")
    run("sync")
    root.unmount()


class Machine:
    """One boot of the disk under SeaBIOS: the serial console, QMP, the screen."""

    def __init__(self, kind, image, work):
        self.work = work
        os.makedirs(work, exist_ok=True)
        qmp_path = os.path.join(work, "qmp.sock")
        command = ["qemu-system-x86_64", "-M", kind, "-accel", "tcg", "-m", "256",
                   "-nodefaults", "-nic", "none", "-vga", "std", "-display", "none",
                   "-serial", "stdio", "-monitor", "none",
                   "-qmp", f"unix:{qmp_path},server=on,wait=off",
                   "-drive", f"file={image},format=raw,if=ide,snapshot=on",
                   "-device", "e1000,romfile="]
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.serial = Serial(self.proc)
        self.qmp = Qmp(qmp_path, time.monotonic() + WAIT)

    def close(self):
        if self.proc.poll() is None:
            try:
                self.qmp.command("quit")
            except (Failure, OSError):
                self.proc.kill()
        reap(self.proc)

    def command_line(self, *lines):
        """GRUB's command line from its menu ('c'), the lines typed there."""
        self.serial.type("c")
        self.serial.wait_for("grub>", WAIT)
        for line in lines:
            self.serial.type(line + "\r")

    def rows(self):
        cells = self.qmp.memory(0xB8000, 80 * HEIGHT * 2, self.work)
        return [bytes(cells[(r * 80 + c) * 2] for c in range(80)) for r in range(HEIGHT)]

    def wait_for_prompt(self):
        """The screen once its prompt row is there, and the seconds it took."""
        started = time.monotonic()
        while time.monotonic() < started + WAIT:
            rows = self.rows()
            # The last row written: a BIOS's new boot leaves the screen of the run before.
            if last_written(rows).startswith(PROMPT):
                return rows, time.monotonic() - started
            time.sleep(0.2)
        raise Failure("no prompt on the screen:\n" + shown(self.rows()))

    def key(self):
        self.qmp.command("send-key", keys=[{"type": "qcode", "data": "spc"}])


def last_written(rows):
    return next((row for row in reversed(rows) if row.strip()), b"")


def shown(rows):
    return "\n".join("  |" + row.decode("cp437") for row in rows)


def compare_report(rows, linux_out):
    """The screen's rows up to its prompt row against the Linux report's, row for row."""
    report = linux_out.split("\n")
    if report and report[-1] == "":
        report.pop()
    prompt = max(n for n, row in enumerate(rows) if row.startswith(PROMPT))
    want = [to_cp437(text).ljust(80) for text in report] + [PROMPT.ljust(80)]
    got = rows[prompt - len(report):prompt + 1]
    if got != want:
        raise Failure("the screen is not the Linux build's report and the prompt:\n"
                      + shown(rows) + "\n  the Linux build's:\n" + shown(want))
    if any(row.strip() for row in rows[prompt + 1:]):
        raise Failure("rows after the prompt:\n" + shown(rows))


PROBE_LINE = re.compile(r"linux16 entry: seg=(\w+) ds=(\w+) es=(\w+) sp=(\w+) ss=(\w+) if=(\d) "
                        r"loader=(\w+) loadflags=(\w+) heap_end=(\w+) cmdline=(\w+) "
                        r"ramdisk=(\w+)\+(\w+)")


def probe_state(machine, loader_id, database_size):
    """The probe's line once it runs: DS = ES = SS the load segment, type_of_loader `loader_id`
    (its high nibble, the loader's family, where a loader gives its version in the low one) with
    CAN_USE_HEAP, the initrd the database, above 1 MiB and below 16 MiB."""
    machine.serial.wait_for("linux16 entry:", WAIT)
    line = "linux16 entry:" + machine.serial.wait_for("\n", WAIT)
    fields = PROBE_LINE.search(line)
    if not fields:
        raise Failure(f"the probe's line: {line!r}")
    seg, ds, es, sp, ss, interrupts, loader, flags, heap, cmdline, image, size = fields.groups()
    problems = []
    if not ds == es == ss == seg:
        problems.append("DS, ES, SS are not the load segment")
    if int(loader, 16) >> (0 if loader_id > 0xF else 4) != loader_id:
        problems.append(f"type_of_loader is not {loader_id:X}h's")
    if int(flags, 16) & 0x80 == 0:
        problems.append("CAN_USE_HEAP is clear")
    ramdisk = int(image, 16)
    if int(size, 16) != database_size or ramdisk < 0x100000 or ramdisk + database_size > 1 << 24:
        problems.append("the initrd is not the database, below 16 MiB and above 1 MiB")
    if problems:
        raise Failure("; ".join(problems) + ": " + line)
    return line.strip()


def probe_limit(machine, database_size):
    """The 65-sector probe refused, the 64-sector one started with the initrd: its state."""
    machine.command_line("linux16 /tovrime/probe65.bin")
    refusal = machine.serial.wait_for("grub>", WAIT)
    if "too many setup sectors" not in refusal:
        raise Failure(f"GRUB took 65 setup sectors: {refusal!r}")
    machine.serial.type("linux16 /tovrime/probe64.bin\r")
    loaded = machine.serial.wait_for("grub>", WAIT)
    if "error" in loaded:
        raise Failure(f"GRUB refused 64 setup sectors: {loaded!r}")
    machine.serial.type("initrd16 /tovrime/pci.dbn\rboot\r")
    line = probe_state(machine, 0x72, database_size)
    machine.serial.wait_for(TITLE, WAIT)  # the probe's int 19h: the BIOS boots GRUB again
    return line


def hide_installed_database():
    """The Linux build reads the installed /usr/share/tovrime/pci.dbn where the current directory
    has none: this mount namespace's Linux runs without it, as the BIOS program without an
    initrd runs without one."""
    if os.path.isdir("/usr/share/tovrime"):
        run("mount", "-t", "tmpfs", "none", "/usr/share/tovrime")


def boot_case(kind, args, image, database, work):
    machine = Machine(kind, image, work)
    try:
        started = time.monotonic()
        machine.serial.wait_for(TITLE, WAIT)
        probed = probe_limit(machine, os.path.getsize(database))
        print(f"ok   {kind}: GRUB's linux16 refuses 65 setup sectors, starts 64; {probed}",
              flush=True)

        machine.serial.type("\r")  # the default entry: tovrime's
        rows, elapsed = machine.wait_for_prompt()
        bus = machine.qmp.command("query-pci")
        linux_out, _ = run_linux(args.linux, bus, database, 80, os.path.join(work, "menu"))
        compare_report(rows, linux_out)
        time.sleep(PROMPT_WAIT)
        if machine.rows() != rows:
            raise Failure(f"the screen changed within {PROMPT_WAIT} s:\n" + shown(machine.rows()))
        machine.key()
        machine.serial.wait_for(TITLE, WAIT)
        location = next(row.decode().strip() for row in rows if row.startswith(b"Bus:"))
        print(f"ok   {kind}: the entry chosen, {location}, the report as the Linux build's, "
              f"the prompt for {PROMPT_WAIT} s, a key back to the menu; menu to prompt "
              f"{elapsed:.1f} s", flush=True)

        machine.command_line("linux16 /tovrime/tovrime.bin", "boot")
        rows, _ = machine.wait_for_prompt()
        linux_out, _ = run_linux(args.linux, bus, None, 80, os.path.join(work, "none"))
        compare_report(rows, linux_out)
        machine.key()
        machine.serial.wait_for(TITLE, WAIT)
        print(f"ok   {kind}: linux16 without initrd16: the Linux build's report without "
              f"pci.dbn, the prompt, a key back to the menu ({time.monotonic() - started:.1f} s "
              "in all)", flush=True)
    finally:
        machine.close()


def low_loader_case(linux, program, work):
    """The program started just below 1000:0000h by a loader of the protocol's kind
    (tests/bios/linux16/low_loader.S), no initrd: it moves itself up over its own bytes; the disk holds
    no FAT volume, so the report is the Linux build's without a database; the key's int 19h
    starts it again."""
    os.makedirs(work)
    image = os.path.join(work, "low.img")
    run(os.path.join(TREE, "tests", "bios", "linux16", "build-loader"), program, image)
    machine = Machine("pc", image, work)
    try:
        rows, elapsed = machine.wait_for_prompt()
        bus = machine.qmp.command("query-pci")
        linux_out, _ = run_linux(linux, bus, None, 80,
                                 os.path.join(work, "linux"))
        compare_report(rows, linux_out)
        machine.key()
        deadline = time.monotonic() + WAIT
        while machine.rows() == rows:  # the BIOS's new boot writes its banner first
            if time.monotonic() > deadline:
                raise Failure("the key did not boot the disk again")
            time.sleep(0.2)
        machine.wait_for_prompt()
    finally:
        machine.close()
    print(f"ok   pc: loaded at 0F00:0000h by a loader of its own, the image moves up over itself: "
          f"the report without pci.dbn, the prompt in {elapsed:.1f} s; a key, and it starts again",
          flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True)
    parser.add_argument("--probe-dir", required=True)
    parser.add_argument("--only", nargs="*", default=["pc", "q35"])
    # In place of the installed ones: a build's, with this tree's grub/20_tovrime, on a machine
    # without the package.
    parser.add_argument("--program")
    parser.add_argument("--database")
    args = parser.parse_args()
    args.linux = os.path.abspath(args.linux)
    work = tempfile.mkdtemp(prefix="tovrime-boot-menu-bios-")
    try:
        with BiosRoot(work) as root:
            for name, given in ((PROGRAM, args.program), (DATABASE, args.database)):
                if given:
                    os.makedirs(os.path.dirname(root.file(name)), exist_ok=True)
                    shutil.copyfile(given, root.file(name))
            if args.program:
                script = root.file("etc/grub.d/20_tovrime")
                shutil.copyfile(os.path.join(TREE, "grub", "20_tovrime"), script)
                os.chmod(script, 0o755)
                if not os.path.isfile(root.file(name)):
                    raise Failure(f"no /{name}: is the package with the BIOS program installed?")
            menu_cases(root)
            database = os.path.join(work, "pci.dbn")
            program = os.path.join(work, "tovrime.bin")
            shutil.copyfile(root.file(PROGRAM), program)
            install_grub(root, os.path.abspath(args.probe_dir))
        hide_installed_database()
        for kind in args.only:
            case_work = os.path.join(work, kind)
            os.makedirs(case_work)
            boot_case(kind, args, root.image, database, case_work)
        low_loader_case(args.linux, program, os.path.join(work, "low"))
    except (Failure, subprocess.CalledProcessError) as error:
        detail = getattr(error, "stderr", "") or ""
        print(f"FAIL boot-menu-bios-test: {error}\n{detail}", flush=True)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
