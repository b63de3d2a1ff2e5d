#!/usr/bin/env python3
"""Runs TOVRIME.EXE under FreeDOS on qemu-system-i386 (SeaBIOS, TCG) over a matrix of machines and
databases, reads the text screen back from the machine's memory and checks it, cell by cell,
against the Linux build's report for the same bus: the bus QEMU itself lists (QMP query-pci) is
laid out as a sysfs tree and the Linux tovrime is run on it in a private mount namespace, on a
pseudo-terminal as wide as the DOS screen. The ERRORLEVEL and the interrupt vectors before and
after the run come back on QEMU's debug console (REPORT.COM).

Usage: dos_test.py IMAGE --exe TOVRIME.EXE --package TOVRIME.ZIP --helpers DIR --linux TOVRIME
       --dbn PCI.DBN [--only NAME ...] [--jobs N]
Needs root (unshare --mount), mtools, qemu-system-x86, util-linux (sfdisk)."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
from dataclasses import dataclass, field

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../lib"]]
from qemu_guest import (HEIGHT, Failure, Qmp, mcopy, read_screen, reap, run_linux, run_matrix,  # noqa: E402
                        taken_for_a_286, to_cp437)

HELPERS = ("REPORT.COM", "VMODE.COM", "EATMEM.COM", "TEXT.COM", "ROWS0.COM", "CURSOR.COM",
           "EDGE.COM")
BOOT_TIMEOUT = 90  # seconds from start to the REPORT line; a boot takes about 1 s under TCG


@dataclass
class Case:
    name: str
    devices: list
    machine: str = "pc"
    # real | missing | long-line | large (on a hard disk, C:) | empty-drive (B: has no disk) |
    # exact-width (the e1000's device row exactly 80 wide) | installed (TOVRIME.ZIP unpacked into
    # C:\FDOS, the run through PATH from C:\) | installed-here (and another PCI.DBN in C:\) |
    # installed-none (the package without its PCI.DBN)
    database: str = "real"
    # cls | eatmem (all memory but 80 KiB taken first) | mid-row (the cursor after "xyz" on
    # row 1)
    setup: str = "cls"
    video_mode: str = ""  # VMODE's hex digits (three: a VESA mode), after CLS
    echo_rows: int = 0  # "ROW nn" lines after CLS
    just_before: list = field(default_factory=list)  # helpers run right before TOVRIME
    arguments: str = ""  # TOVRIME's command tail
    redirect: bool = False  # standard output into a file, which must stay empty
    version: str = ""  # the DOS version FreeDOS reports (CONFIG.SYS VERSION=), when not its own
    ctrl_break: bool = False
    # QEMU's oldest processor is a 486: the 386 test's conditional jump made NOPs stands for an
    # 8086 or a 286.
    before_386: bool = False
    status: int = 0
    ends_inside_row: bool = False  # the error report: no line end after it
    rows_kept: int = 0  # with Ctrl+Break: how many of the Linux report's rows were shown


CASES = [
    Case("e1000", ["-device", "e1000"]),
    Case("rtl8139", ["-device", "rtl8139"]),
    Case("virtio-net", ["-device", "virtio-net-pci"]),
    Case("ne2k_pci", ["-device", "ne2k_pci"]),
    Case("behind-bridge", ["-device", "pci-bridge,id=br1,chassis_nr=1,addr=4",
                           "-device", "e1000,bus=br1,addr=2"]),
    Case("multifunction", ["-device", "virtio-rng-pci,addr=5.0,multifunction=on",
                           "-device", "ich9-intel-hda,addr=5.1",
                           "-device", "rtl8139,addr=5.2"]),
    Case("q35-e1000e", ["-device", "pcie-root-port,id=rp1,chassis=1,addr=6",
                        "-device", "e1000e,bus=rp1"], machine="q35"),
    Case("no-nic", [], status=1),
    # The fit rule counts from the cursor's column: the 78-character first line does not fit
    # after "xyz" and goes to the next row.
    Case("mid-row-start", [], setup="mid-row", status=1),
    Case("dbn-missing", ["-device", "e1000"], database="missing", status=2, ends_inside_row=True),
    # DOS's critical error, failed by the program's INT 24h handler: FreeDOS names an empty
    # drive a general failure (device error 12, system error 31, error 57). Without the handler
    # FreeDOS asks "(A)bort, (I)gnore, (R)etry, (F)ail?" and the run never ends.
    Case("critical-error", ["-device", "e1000"], database="empty-drive", status=2,
         ends_inside_row=True),
    # DOS 2 cannot fail a call from INT 24h, only ignore the error: the call still counts as failed.
    Case("critical-error-dos-2", ["-device", "e1000"], database="empty-drive", status=2,
         ends_inside_row=True, version="2.11"),
    # Through DOS's standard output, before anything of the report; DOS 1's end (INT 20h in the
    # PSP) leaves ERRORLEVEL 0.
    Case("dos-1", ["-device", "e1000"], version="1.10", status=0),
    # Through DOS's standard output as well; ERRORLEVEL 1, and INT 20h (ERRORLEVEL 0) on DOS 1.
    Case("before-386", ["-device", "e1000"], before_386=True, status=1),
    Case("before-386-dos-1", ["-device", "e1000"], before_386=True, version="1.10", status=0),
    Case("line-too-long", ["-device", "e1000"], database="long-line", status=2,
         ends_inside_row=True),
    Case("width-40", ["-device", "e1000"], video_mode="01"),
    Case("bottom-row", ["-device", "e1000"], echo_rows=HEIGHT - 1),
    # The report starts on row 21 and scrolls the screen by two rows on its way down.
    Case("past-row-23", ["-device", "e1000"], echo_rows=20),
    # A BIOS that keeps no rows byte: 25 rows, so the scroll starts at the bottom row.
    Case("rows-byte-0", ["-device", "e1000"], echo_rows=HEIGHT - 1, just_before=["ROWS0"]),
    # Row 200, column 200 stands for the last cell of the screen.
    Case("cursor-off-screen", ["-device", "e1000"], echo_rows=HEIGHT - 1,
         just_before=["CURSOR"]),
    # Row 25, column 80: the cursor one past the screen's last row and column counts as its last
    # cell, where the 78-character line does not fit: it starts on the next row, a scroll away.
    Case("cursor-at-width-and-height", [], echo_rows=HEIGHT - 1, just_before=["EDGE"],
         status=1),
    # The device row fills all 80 columns: the cursor wraps, and an empty row follows.
    Case("exact-width", ["-device", "e1000"], database="exact-width"),
    # On the bottom row the full row leaves its scroll pending, and the line end then makes it.
    Case("exact-width-bottom", ["-device", "e1000"], database="exact-width",
         echo_rows=HEIGHT - 1),
    # Graphics modes show nothing of the text cells: the report comes in mode 3, also from a
    # VESA mode (640x480, 256 colours).
    Case("graphics-12h", ["-device", "e1000"], video_mode="12"),
    Case("graphics-13h", ["-device", "e1000"], video_mode="13"),
    Case("graphics-vesa-101h", ["-device", "e1000"], video_mode="101"),
    # PCI.DBN beside TOVRIME.EXE in %DOSDIR%\BIN, found from DOS 3 on through the program's path.
    Case("installed", ["-device", "e1000"], database="installed"),
    Case("installed-dos-3", ["-device", "e1000"], database="installed", version="3.30"),
    Case("installed-dbn-here", ["-device", "e1000"], database="installed-here"),
    Case("installed-no-dbn", ["-device", "e1000"], database="installed-none", status=2,
         ends_inside_row=True),
    # A PCI.DBN in the current directory that cannot be opened is reported, not passed over for
    # the one beside the program; on DOS 3 the code is the extended error's.
    Case("installed-dbn-directory", ["-device", "e1000"], database="installed-directory",
         version="3.30", status=2, ends_inside_row=True),
    # DOS 2 gives a program no path of its own: the current directory only.
    Case("installed-dos-2", ["-device", "e1000"], database="installed", version="2.11",
         status=2, ends_inside_row=True),
    Case("stdout-redirected", ["-device", "e1000"], redirect=True),
    # The usage through DOS's standard output instead of the report: on the screen, and into a
    # redirected file with nothing on the screen.
    Case("usage", ["-device", "e1000"], arguments="/?"),
    Case("usage-redirected", ["-device", "e1000"], arguments="/?", redirect=True),
    # Any other argument is ignored.
    Case("other-arguments", ["-device", "e1000"], arguments="/X ETH0"),
    Case("program-too-big", ["-device", "e1000"], setup="eatmem", status=4),
    Case("ctrl-break", ["-device", "e1000"], database="large", ctrl_break=True, status=130,
         rows_kept=5),
]


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def autoexec(case):
    lines = ["@ECHO OFF"]
    if case.video_mode == "01":
        lines.append("A:\\VMODE 01")
    lines.append("CLS")
    if case.video_mode and case.video_mode != "01":
        lines.append(f"A:\\VMODE {case.video_mode}")
    lines += [f"ECHO ROW {n:02d}" for n in range(1, case.echo_rows + 1)]
    lines.append("A:\\REPORT before")
    if case.setup == "mid-row":
        lines.append("A:\\TEXT xyz")
    if case.setup == "eatmem":
        lines.append("A:\\EATMEM")
    if case.database.startswith("installed"):
        lines += ["SET DOSDIR=C:\\FDOS", "SET PATH=C:\\FDOS\\BIN", "C:", "CD \\"]
    else:
        lines.append({"large": "C:", "empty-drive": "B:"}.get(case.database, "A:"))
    lines += [f"A:\\{helper}" for helper in case.just_before]
    tail = f" {case.arguments}" if case.arguments else ""
    if case.database.startswith("installed"):
        lines.append("TOVRIME" + tail)
    else:
        lines.append(f"A:\\TOVRIME{tail}" + (" > A:\\OUT.TXT" if case.redirect else ""))
    # IF ERRORLEVEL n holds for n and above: from the top down, the first that holds is it.
    for status in (131, 130, 5, 4, 3, 2, 1):
        lines.append(f"IF ERRORLEVEL {status} GOTO S{status}")
    lines.append("A:\\REPORT rc=0")
    for status in (1, 2, 3, 4, 5, 130, 131):
        lines += [f":S{status}", f"A:\\REPORT rc={status}"]
    return crlf(lines)


def config_sys(case):
    version = [f"VERSION={case.version}"] if case.version else []
    return crlf(["SWITCHES=/N /F", *version, "FILES=20", "BUFFERS=20",
                 "SHELL=A:\\COMMAND.COM /E:512 /P"])


def hard_disk(path, files, size_mib=128):
    """A disk of `size_mib` MiB with one FAT16 partition holding `files`: (DOS path, host file)
    pairs; a host file of None makes a directory."""
    with open(path, "wb") as disk:
        disk.truncate(size_mib << 20)
    subprocess.run(["sfdisk", "-q", path], input=b"start=2048, type=6, bootable\n", check=True)
    sectors = (size_mib << 20) // 512 - 2048
    part = f"{path}@@{2048 * 512}"
    subprocess.run(["mformat", "-i", part, "-T", str(sectors), "-h", "16", "-s", "63",
                    "-H", "2048", "::"], check=True)
    made = set()
    for name, source in files:
        parts = name.split("\\")
        for n in range(1, len(parts)):
            directory = "/".join(parts[:n])
            if directory not in made:
                subprocess.run(["mmd", "-i", part, "::" + directory], check=True,
                               env={**os.environ, "MTOOLS_NO_VFAT": "1"})
                made.add(directory)
        if source is None:
            subprocess.run(["mmd", "-i", part, "::" + "/".join(parts)], check=True,
                           env={**os.environ, "MTOOLS_NO_VFAT": "1"})
        else:
            mcopy(part, source, "/".join(parts))


def run_dos(case, args, work):
    image = os.path.join(work, "boot.img")
    shutil.copyfile(args.image, image)
    os.chmod(image, 0o644)
    for name, data in (("CONFIG.SYS", config_sys(case)), ("AUTOEXEC.BAT", autoexec(case))):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        mcopy(image, path, name)
    exe = args.exe
    if case.before_386:
        exe = taken_for_a_286(args.exe, os.path.join(work, "OLDCPU.EXE"))
    mcopy(image, exe, "TOVRIME.EXE")
    for helper in HELPERS:
        mcopy(image, os.path.join(args.helpers, helper), helper)
    drives = ["-drive", f"file={image},if=floppy,format=raw,index=0"]
    if case.database == "real":
        mcopy(image, args.dbn, "PCI.DBN")
    elif case.database == "long-line":
        path = os.path.join(work, "PCI.DBN")
        with open(path, "wb") as f:
            f.write(b"v 8086 " + b"x" * 32744 + b"\r\n")  # 32751 bytes: one over the limit
        mcopy(image, path, "PCI.DBN")
    elif case.database == "exact-width":
        mcopy(image, exact_width_database(args.dbn, work), "PCI.DBN")
    elif case.database == "empty-drive":
        drives += ["-drive", "if=floppy,index=1"]  # a drive B: without a disk in it
    if case.database == "large" or case.database.startswith("installed"):
        if case.database == "large":
            mcopy(image, args.dbn, "PCI.DBN")  # unused: the run is in C:
            files = [("PCI.DBN", large_database(args.dbn, work))]
        else:
            files = unpacked_package(args.package, case.database, work)
        disk = os.path.join(work, "disk.img")
        hard_disk(disk, files)
        # SeaBIOS's IDE stalls under load; its virtio-blk driver offers the disk as C: as well.
        drives += ["-drive", f"if=none,id=c,file={disk},format=raw",
                   "-device", "virtio-blk-pci,drive=c"]
    debug = os.path.join(work, "debug.txt")
    qmp_path = os.path.join(work, "qmp.sock")
    command = ["qemu-system-i386", "-M", case.machine, "-accel", "tcg", "-m", "32",
               "-nodefaults", "-nic", "none", "-vga", "std", "-display", "none",
               *drives, "-boot", "a", *case.devices,
               "-debugcon", f"file:{debug}", "-qmp", f"unix:{qmp_path},server=on,wait=off"]
    started = time.monotonic()
    deadline = started + BOOT_TIMEOUT
    qemu = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        qmp = Qmp(qmp_path, deadline)
        if case.ctrl_break:
            wait_for_location_then_break(qmp, work, deadline)
        lines = wait_for_report(debug, deadline)
        elapsed = time.monotonic() - started
        screen, bda = read_screen(qmp, work)
        bus = qmp.bus_and_quit()
    finally:
        reap(qemu)
    if case.redirect:
        written = subprocess.run(["mtype", "-i", image, "::OUT.TXT"], capture_output=True,
                                 check=True).stdout
        if asks_for_usage(case):
            check_usage(written.split(b"\r\n"), "standard output")
            if not written.endswith(b"\r\n"):
                raise Failure(f"the usage does not end with CR LF: {written!r}")
        elif written:
            raise Failure(f"standard output got {written!r}")
    return lines, screen, bda, bus, elapsed


def asks_for_usage(case):
    return "/?" in case.arguments.split()


def check_usage(lines, where):
    """The usage's first line, then what it tells: the search, the database, the ERRORLEVELs;
    nothing of the report."""
    if not lines or lines[0].rstrip() != b"Usage: TOVRIME [/?]":
        raise Failure(f"{where} does not start with the usage line: {lines[:1]!r}")
    text = b"\n".join(line.rstrip() for line in lines)
    for said in (b"020000h", b"PCI.DBN in the current directory", b"TOVRIME.EXE",
                 b"ERRORLEVEL: 0", b"130 Ctrl+Break"):
        if said not in text:
            raise Failure(f"{where} does not say {said!r}:\n{text.decode('cp437')}")
    if b"Bus:" in text or b"TOVRIME has determined" in text:
        raise Failure(f"{where} holds the report:\n{text.decode('cp437')}")


LOCAL_DATABASE = b"v 8086 Vendor of the current directory\r\nd 8086100e Its own e1000 name\r\n"


def unpacked_package(package, database, work):
    """TOVRIME.ZIP's files as FreeDOS's installer lays them out under %DOSDIR% (C:\\FDOS), with
    another PCI.DBN in C:\\ for installed-here, a directory of that name for installed-directory
    and without the package's for installed-none."""
    files = []
    with zipfile.ZipFile(package) as z:
        for n, entry in enumerate(z.infolist()):
            if database == "installed-none" and entry.filename == "BIN/PCI.DBN":
                continue
            path = os.path.join(work, f"package-{n}")
            with open(path, "wb") as f:
                f.write(z.read(entry))
            files.append(("FDOS\\" + entry.filename.replace("/", "\\"), path))
    if database == "installed-here":
        path = os.path.join(work, "LOCAL.DBN")
        with open(path, "wb") as f:
            f.write(LOCAL_DATABASE)
        files.append(("PCI.DBN", path))
    if database == "installed-directory":
        files.append(("PCI.DBN", None))
    return files


def exact_width_database(dbn, work):
    """The real database, then an e1000 device name that makes "PCI device: 100E = " + name
    exactly 80 columns wide."""
    path = os.path.join(work, "WIDE.DBN")
    name = b"An e1000 name that fills the row up to its last column" .ljust(80 - 19, b".")
    with open(path, "wb") as f, open(dbn, "rb") as real:
        f.write(real.read() + b"d 8086100e " + name + b"\r\n")
    return path


def large_database(dbn, work):
    """The real database after 48 MiB of lines that match nothing: a scan long enough to break."""
    path = os.path.join(work, "LARGE.DBN")
    filler = b"d ffffffff a line that names no function of this machine\r\n"
    with open(path, "wb") as f:
        block = filler * ((1 << 20) // len(filler) + 1)
        for _ in range(48):
            f.write(block[: 1 << 20])
        with open(dbn, "rb") as real:
            f.write(real.read())
    return path


def wait_for_location_then_break(qmp, work, deadline):
    """Ctrl+Break (QMP send-key ctrl and pause) once the location line is on the screen."""
    while time.monotonic() < deadline:
        screen, _ = read_screen(qmp, work)
        if any(row.startswith(b"Bus:") for row in screen.rows):
            qmp.command("send-key", keys=[{"type": "qcode", "data": "ctrl"},
                                          {"type": "qcode", "data": "pause"}])
            return
        time.sleep(0.05)
    raise Failure("the location line never appeared")


def wait_for_report(debug, deadline):
    while time.monotonic() < deadline:
        try:
            with open(debug, "rb") as f:
                text = f.read().decode("ascii", errors="replace")
        except FileNotFoundError:
            text = ""
        # REPORT.COM writes a byte at a time: only lines whose end has come are whole.
        lines = text.split("\n")[:-1]
        if any(line.startswith(" rc=") for line in lines):
            return [line for line in lines if line]
        time.sleep(0.05)
    raise Failure("no ERRORLEVEL report within %d s" % BOOT_TIMEOUT)


def expected_screen(case, linux_out, width):
    rows = [b""] * HEIGHT
    row = 0
    if case.echo_rows:
        rows = [b"ROW %02d" % n for n in range(1, case.echo_rows + 1)]
        rows += [b""] * (HEIGHT - len(rows))
        row = case.echo_rows
    if "EDGE" in case.just_before:
        # The last cell: the first line does not fit there and starts on the next row, which on
        # the bottom row is a scroll.
        row = HEIGHT - 1
        rows = rows[1:] + [b""]
    elif case.setup == "mid-row":
        rows[0] = b"xyz"
        row = 1
    report = linux_out.split("\n")
    if report and report[-1] == "":
        report.pop()
    if case.rows_kept:
        report = report[: case.rows_kept]
    cursor = None
    for i, text in enumerate(report):
        data = to_cp437(text)
        if len(data) > width:
            raise Failure(f"the Linux report has a row wider than {width}: {text!r}")
        rows[row] = data
        if i == len(report) - 1 and case.ends_inside_row:
            cursor = (row, len(data))
            break
        if row == HEIGHT - 1:
            rows = rows[1:] + [b""]
        else:
            row += 1
    if cursor is None:
        cursor = (row, 0)
    return [r.ljust(width) for r in rows], cursor


def check(case, args):
    work = tempfile.mkdtemp(prefix=f"tovrime-dos-{case.name}-")
    try:
        lines, screen, bda, bus, elapsed = run_dos(case, args, work)
        problems = []
        before = next((line for line in lines if line.startswith(" before")), None)
        after = next(line for line in lines if line.startswith(" rc="))
        status_text = after.split()[0][len("rc="):]
        if status_text != str(case.status):
            problems.append(f"ERRORLEVEL {status_text}, not {case.status}")
        if before is None or before.split()[1:] != after.split()[1:]:
            problems.append(f"vectors 1Bh, 23h, 24h not restored: {before!r} then {after!r}")
        if screen.attributes != {0x07}:
            problems.append(f"attributes on the screen: {sorted(screen.attributes)}, not 07h only")
        if bda[0x71] & 0x80:
            problems.append("the BIOS's break flag (0040:0071h bit 7) is still set")
        if case.video_mode and f" mode {case.video_mode}" not in lines:
            problems.append(f"VMODE did not leave mode {case.video_mode}h in force: {lines}")
        if case.video_mode not in ("", "01") and bda[0x49] != 3:
            problems.append(f"video mode {bda[0x49]:02X}h after the run, not 03h")
        if case.ctrl_break and struct.unpack_from("<H", bda, 0x1A) != struct.unpack_from("<H", bda, 0x1C):
            problems.append("keystrokes left in the keyboard buffer")
        refusal = {"eatmem": b"Program too big"}.get(case.setup)
        if case.version.startswith("1."):
            refusal = b"No DOS 2.0+"
        if case.before_386:
            refusal = b"Requires an 80386 or later"
        if asks_for_usage(case):
            refusal = b"the usage"
            if case.redirect:
                # All of it went into the file (checked in run_dos): the screen stays clear.
                rows = [b" " * screen.width] * HEIGHT
                cursor = (0, 0)
            else:
                # From the top of the cleared screen, each line with CR LF: the cursor below the
                # last.
                check_usage(screen.rows, "the screen")
                rows = screen.rows
                cursor = (max(n for n, r in enumerate(screen.rows) if r.strip()) + 1, 0)
        elif refusal:
            # Through DOS's standard output, before anything of the report, with CR LF.
            rows = [refusal.ljust(screen.width)] + [b" " * screen.width] * (HEIGHT - 1)
            cursor = (1, 0)
        else:
            database = {"real": args.dbn, "large": args.dbn,
                        "long-line": os.path.join(work, "PCI.DBN"),
                        "exact-width": os.path.join(work, "WIDE.DBN"),
                        "installed-here": os.path.join(work, "LOCAL.DBN")}.get(case.database)
            if case.database == "installed" and not case.version.startswith("2."):
                database = args.dbn
            linux_out, linux_status = run_linux(args.linux, bus, database, screen.width, work)
            if case.database == "empty-drive":
                # Linux has no empty drive: its missing database, with DOS's condition.
                linux_out = linux_out.replace("Error 53 at", "Error 57 at")
            if case.database == "installed-directory":
                # As Linux reports a directory named pci.dbn: access denied.
                linux_out = linux_out.replace("Error 53 at", "Error 70 at")
            if not case.ctrl_break and linux_status != case.status:
                problems.append(f"the Linux build exited {linux_status}, not {case.status}")
            rows, cursor = expected_screen(case, linux_out, screen.width)
        for n, (got, want) in enumerate(zip(screen.rows, rows), start=1):
            if got != want:
                problems.append(f"row {n}: {got.decode('cp437')!r}\n        not {want.decode('cp437')!r}")
        if screen.cursor != cursor:
            problems.append(f"cursor at {screen.cursor}, not {cursor} (row, column from 0)")
        if problems:
            shown = "\n".join("  |" + r.decode("cp437") for r in screen.rows)
            raise Failure("; ".join(problems) + f"\n  screen:\n{shown}")
        location = next((r.decode("cp437").strip() for r in screen.rows if r.startswith(b"Bus:")),
                        "no location row")
        compared = "as expected" if refusal else "as the Linux build's"
        return f"{case.name}: ERRORLEVEL {case.status}, {screen.width} columns, {location}, " \
               f"rows {compared}; boot to report {elapsed:.1f} s"
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("image")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--package", required=True)
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--linux", required=True)
    parser.add_argument("--dbn", required=True)
    return run_matrix("dos-test", CASES, check, parser,
                      ("image", "exe", "package", "helpers", "linux", "dbn"))


if __name__ == "__main__":
    sys.exit(main())
