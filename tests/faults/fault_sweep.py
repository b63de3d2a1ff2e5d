#!/usr/bin/env python3
"""Makes each system call of a run fail in turn and judges every run by the programs' contract.

For each set-up (a fixture bus read through sysfs, one read through /proc/bus/pci, and
tovrime-mkdb replacing a database), one clean run is traced with strace. Then, for every system
call that the program's own code makes and for each occurrence of it, the run is repeated with
that occurrence failing (strace -e inject), with the errnos that fit the call, and once more with
the call failing from that occurrence on, so that a retry loop must end.

tovrime's contract, by the kind of call that failed:
  any call      the exact clean report, exit 0 (a failure the program may shrug off: a close)
  a bus call    a probe failure line on stdout, a reason on stderr, exit 1; or, when the class
                file of the first adapter is missing (ENOENT, as on hot removal), the report of
                the second adapter, exit 0
  the database  the location report and "Error E at pgm-ctr: L", E the error number of that
                errno, the path and the reason on stderr, exit 2
  memory        the same with error 7 (out of memory), exit 2
  stdout        a prefix of the report, the reason on stderr, exit 3
tovrime-mkdb: the exact database and exit 0, or a message on stderr and a non-zero exit with the
old database byte for byte; never a temporary file left behind. The clean run flushes the new
database to disk (fsync) before it renames it over the old one.

Anything else fails the sweep: a signal, a hang, another adapter, a report without names.

Usage: fault_sweep.py TOVRIME TOVRIME_MKDB  (as root: the fixture buses need mount namespaces)
"""

import collections
import errno
import os
import re
import shlex
import subprocess
import sys
import tempfile

MISSING = "Cannot find Network adapter - Remark: This program will not run under Windows!\n"
PROBE_FAILURES = {
    MISSING,
    MISSING + "Error reading PCI class code:  136 \n",
    MISSING + "Error reading PCI class code: 86 = device not found \n",
    "Error reading vendor ID\n",
    "Error reading device ID\n",
}
TIMEOUT = 20

# Calls that cannot fail (POSIX: "always succeeds"), so an injected error there tests strace,
# not the program.
CANNOT_FAIL = {"umask", "getpid", "gettid", "getuid", "geteuid", "getgid", "getegid", "exit_group"}
# Linux's brk never fails with an errno: it answers a break it cannot set with the old one.
# An injected -ENOMEM would be taken by the C library as a new break address, a fault no
# kernel makes. Memory that runs out is injected through mmap (where the C library turns
# when brk cannot grow) and, with real brk failures, tested under ulimit -v.
CANNOT_FAIL.add("brk")
MEMORY_CALLS = {"brk", "mmap", "munmap", "mprotect", "mremap"}
# Calls whose first arguments are a directory descriptor and a path, and calls that take a path.
AT_PATH_CALLS = {"openat", "newfstatat", "fstatat64", "statx", "unlinkat", "renameat",
                 "renameat2", "readlinkat", "faccessat", "faccessat2", "mkdirat"}
PATH_CALLS = {"open", "access", "unlink", "rename", "stat", "lstat", "readlink", "mkdir"}
READ_CALLS = {"read", "pread64", "getdents64", "readv", "preadv"}

# The database's error numbers by errno (README: the numbered error report).
ERROR_NUMBERS = {
    errno.ENOENT: 53, errno.ENOTDIR: 76, errno.ELOOP: 76, errno.ENAMETOOLONG: 76,
    errno.EMFILE: 67, errno.ENFILE: 67, errno.EACCES: 70, errno.EPERM: 70, errno.EROFS: 70,
    errno.EISDIR: 70, errno.ETXTBSY: 70, errno.ENOMEM: 7, errno.EIO: 57, errno.ENXIO: 68,
    errno.ENODEV: 68,
}

LINE = re.compile(r"^(\w+)\((.*)\)\s+= (-?\d+|0x[0-9a-f]+|\?)")


def location_report(bus, device, function):
    return ("\nTOVRIME has determined the following network adapter from reading the PCI bus:\n\n"
            f"Bus:  {bus}  Device:  {device}  Function:  {function} \n\n")


def injections(call):
    """(errno name, from this occurrence on) pairs that fit a call."""
    if call in MEMORY_CALLS:
        return [("ENOMEM", False), ("ENOMEM", True)]
    if call in READ_CALLS or call == "write":
        return [("EIO", False), ("EIO", True)]
    if call in ("openat", "open"):
        return [("ENOENT", False), ("EACCES", False), ("EMFILE", False)]
    if call == "rt_sigaction":
        return [("EINVAL", False)]
    return [("EIO", False)]


class Call:
    def __init__(self, name, args, result, path):
        self.name, self.args, self.result, self.path = name, args, result, path


def parse_trace(path, marker):
    """The calls after start-up, each with the file it concerns. The loader's and the C++
    runtime's calls before main (mapping libc, the runtime's own first allocations) are left
    out: a failure there ends the process before any of the program's code runs."""
    calls, fds, started = [], {0: "<stdin>", 1: "<stdout>", 2: "<stderr>"}, False
    with open(path, encoding="utf-8", errors="replace") as f:
        for text in f:
            m = LINE.match(text)
            if not m:
                continue
            name, args, result = m.group(1), m.group(2), m.group(3)
            started = started or text.startswith(marker)
            concerns = None
            quoted = re.match(r'(AT_FDCWD|\d+), "([^"]*)"', args)
            if name in AT_PATH_CALLS and quoted:
                if quoted.group(2):
                    concerns = quoted.group(2)
                elif quoted.group(1).isdigit():  # fstatat(fd, "", ..., AT_EMPTY_PATH)
                    concerns = fds.get(int(quoted.group(1)))
            elif name in PATH_CALLS:
                q = re.match(r'"([^"]*)"', args)
                concerns = q.group(1) if q else None
            elif name not in MEMORY_CALLS and re.match(r"\d+\b", args):
                concerns = fds.get(int(re.match(r"\d+", args).group(0)))
            if name == "mmap" and "MAP_ANONYMOUS" not in args:
                concerns = "<mapped file>"
            if started:
                calls.append(Call(name, args, result, concerns))
            if name in ("openat", "open") and result.isdigit():
                fds[int(result)] = concerns
            elif name == "close":
                fds.pop(int(re.match(r"\d+", args).group(0)), None)
    return calls


def occurrence_plan(trace_file, marker):
    """Every (call, occurrence, call record) after start-up, counting occurrences from the
    process's start as strace's injection does."""
    counts = collections.Counter()
    plan = []
    calls_all = parse_trace_all(trace_file)
    first = next(i for i, c in enumerate(calls_all) if c[1].startswith(marker))
    main_calls = parse_trace(trace_file, marker)
    for i, (name, _) in enumerate(calls_all):
        counts[name] += 1
        if i >= first:
            plan.append((name, counts[name], main_calls[i - first]))
    return plan


def parse_trace_all(path):
    out = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for text in f:
            m = LINE.match(text)
            if m:
                out.append((m.group(1), text))
    return out


def run(argv, cwd):
    try:
        p = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return p


class Sweep:
    def __init__(self):
        self.runs = collections.Counter()
        self.unsound = []

    def judge(self, setup, what, verdict):
        self.runs[setup] += 1
        if verdict is not None:
            self.unsound.append(f"{setup}: {what}: {verdict}")


def category(call):
    if call.name in MEMORY_CALLS and call.path != "<mapped file>":
        return "memory"
    p = call.path or ""
    if p == "<stdout>":
        return "stdout"
    if p == "<stderr>":
        return "stderr"
    if p.startswith(("/sys/bus/pci", "/proc/bus/pci")):
        return "bus"
    if os.path.basename(p).lower() == "pci.dbn" or p == ".":
        return "database"
    return "other"


def judge_tovrime(result, clean, call, err_name, onward, second, first_class):
    """None when the run kept the contract, else what was wrong."""
    if result is None:
        return "hung"
    if result.returncode < 0:
        return f"killed by signal {-result.returncode}"
    out = result.stdout.decode("utf-8", "replace")
    err = result.stderr.decode("utf-8", "replace")
    code = result.returncode
    kind = category(call)
    if code == 0 and out == clean:
        return None
    if (code == 0 and out == second and kind == "bus" and err_name == "ENOENT"
            and call.path == first_class):
        return None
    if code == 1 and kind == "bus" and out in PROBE_FAILURES:
        if out.endswith("device not found \n") or err.startswith("tovrime: "):
            return None
        return "a probe failure without a reason on stderr"
    if code == 2 and kind in ("database", "memory"):
        number = 7 if kind == "memory" else ERROR_NUMBERS.get(getattr(errno, err_name), 75)
        head = clean[:clean.index("PCI vendor:")]
        for location in (310, 320, 330):
            if out == head + f"\nError {number} at pgm-ctr: {location}\n":
                if not err.startswith("tovrime: cannot "):
                    return f"error {number} without the path and reason on stderr: {err!r}"
                return None
        return f"a numbered error report other than error {number}: {out[len(head):]!r}"
    # With every write failing from here on, the reason cannot reach stderr either.
    if (code == 3 and kind == "stdout" and clean.startswith(out)
            and (err.startswith("tovrime: cannot write the report to standard output: ")
                 or onward)):
        return None
    return f"exit {code}, stdout {out!r}, stderr {err!r} after a failing {kind} call"


def sweep_tovrime(sweep, setup, binary, mounts, cwd, second, first_class):
    def argv(strace_args):
        return ["unshare", "--mount", "sh", "-c",
                mounts + " && exec strace -qq " + " ".join(map(shlex.quote, strace_args)) +
                " " + shlex.quote(binary)]

    trace = os.path.join(cwd, "..", "trace")
    clean_run = run(argv(["-o", trace]), cwd)
    clean = clean_run.stdout.decode()
    if clean_run.returncode != 0 or "PCI device:" not in clean:
        raise SystemExit(f"{setup}: the clean run failed: {clean!r} {clean_run.stderr!r}")
    for name, n, call in occurrence_plan(trace, "rt_sigaction(SIGPIPE,"):
        if name in CANNOT_FAIL:
            continue
        for err_name, onward in injections(name):
            when = f"{n}+" if onward else str(n)
            injection = f"inject={name}:error={err_name}:when={when}"
            r = run(argv(["-o", "/dev/null", "-e", injection]), cwd)
            verdict = judge_tovrime(r, clean, call, err_name, onward, second, first_class)
            sweep.judge(setup, f"{injection} ({call.name} of {call.path})", verdict)


def sweep_mkdb(sweep, binary, work):
    ids = os.path.join(work, "pci.ids")
    with open(ids, "w", encoding="utf-8") as f:
        for vendor in range(0x1000, 0x1000 + 1500):
            f.write(f"{vendor:04x}  Vendor {vendor} of a sweep fixture\n")
            for device in range(4):
                f.write(f"\t{device:04x}  Device {device} with a name of some length\n")
        f.write("not a line of pci.ids\n")
    db = os.path.join(work, "pci.dbn")
    old = b"old database\r\n"

    def argv(strace_args):
        return ["strace", "-qq", *strace_args, binary, "-o", "pci.dbn", "pci.ids"]

    def fresh():
        with open(db, "wb") as f:
            f.write(old)

    fresh()
    trace = os.path.join(work, "trace")
    clean_run = run(argv(["-o", trace]), work)
    with open(db, "rb") as f:
        clean = f.read()
    if clean_run.returncode != 0 or len(clean) < 4 * 128 * 1024 // 4:
        raise SystemExit(f"mkdb: the clean run failed: {clean_run.stderr!r}")
    # Not one of the sweep's runs: a check of the clean one.
    flushed = flushed_before_rename(parse_trace(trace, MKDB_START), os.path.basename(db))
    if flushed is not None:
        sweep.unsound.append(f"tovrime-mkdb: the clean run: {flushed}")
    os.remove(trace)
    for name, n, call in occurrence_plan_mkdb(work, argv, fresh):
        if name in CANNOT_FAIL:
            continue
        for err_name, onward in injections(name):
            fresh()
            when = f"{n}+" if onward else str(n)
            injection = f"inject={name}:error={err_name}:when={when}"
            r = run(argv(["-o", "/dev/null", "-e", injection]), work)
            with open(db, "rb") as f:
                now = f.read()
            left = sorted(set(os.listdir(work)) - {"pci.dbn", "pci.ids"})
            if r is None:
                verdict = "hung"
            elif r.returncode < 0:
                verdict = f"killed by signal {-r.returncode}"
            elif left:
                verdict = f"left {left}"
            elif r.returncode == 0:
                verdict = None if now == clean else "exit 0 with another database"
            elif now != old:
                verdict = "the old database changed"
            elif (not r.stderr.startswith(b"tovrime-mkdb: ") and call.path != "<stderr>"
                  and not (name == "write" and onward)):  # then stderr fails too
                verdict = f"exit {r.returncode} without a message"
            else:
                verdict = None
            sweep.judge("tovrime-mkdb", f"{injection} ({call.name} of {call.path})", verdict)


def flushed_before_rename(calls, target):
    """None when the temporary file's data went to disk before the rename put it in place of
    `target`, else what was wrong: after a crash the new name could stand for blocks never
    written, and the old database would be gone."""
    temporary = re.compile(re.escape(target) + r"\.\w{6}$")
    renames = [i for i, c in enumerate(calls)
               if c.name in ("rename", "renameat", "renameat2") and temporary.search(c.path or "")
               and c.result == "0"]
    if not renames:
        return f"no temporary file renamed onto {target}"
    if not any(c.name in ("fsync", "fdatasync") and temporary.search(c.path or "")
               and c.result == "0" for c in calls[:renames[0]]):
        return f"the temporary file renamed onto {target} without an fsync before"
    return None


# main begins by checking descriptors 0 to 2 (before that, by installing its signals).
MKDB_START = ("fcntl(0, F_GETFD)", "rt_sigaction(SIGINT")


def occurrence_plan_mkdb(work, argv, fresh):
    fresh()
    trace = os.path.join(work, "..", "mkdb-trace")
    run(argv(["-o", trace]), work)
    return occurrence_plan(trace, MKDB_START)


def write_sysfs(root, functions):
    for name, cls, vendor, device in functions:
        d = os.path.join(root, name)
        os.makedirs(d)
        with open(os.path.join(d, "class"), "w") as f:
            f.write(f"0x{cls:06x}\n")
        with open(os.path.join(d, "config"), "wb") as f:
            f.write(bytes([vendor & 0xFF, vendor >> 8, device & 0xFF, device >> 8]) + bytes(60))


def write_proc(root, functions):
    os.makedirs(root)
    with open(os.path.join(root, "devices"), "w") as f:
        f.write("0018\t808610d3\t0\n")
    for path, cls, vendor, device in functions:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        config = bytearray(64)
        config[0:4] = bytes([vendor & 0xFF, vendor >> 8, device & 0xFF, device >> 8])
        config[9:12] = bytes([cls & 0xFF, (cls >> 8) & 0xFF, cls >> 16])
        with open(full, "wb") as f:
            f.write(config)


def write_database(path):
    """Several 128 KiB blocks of other entries, the adapters' names at the end, so that a read
    the program passed over would lose them."""
    with open(path, "wb") as f:
        for i in range(24000):
            f.write(b"d 1af4%04x Some other device number %d\r\n" % (i % 0x10000, i))
        f.write(b"v 8086 Intel Corporation\r\nd 808610d3 82574L Gigabit Network Connection\r\n"
                b"v 10ec Realtek\r\nd 10ec8168 RTL8111/8168\r\n")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    tovrime, mkdb = (os.path.abspath(p) for p in sys.argv[1:])
    sweep = Sweep()
    # The report when the first adapter's class file went away: the second adapter's.
    second = (location_report(0, 5, 0) +
              "PCI vendor: 10EC = Realtek\nPCI device: 8168 = RTL8111/8168\n")
    with tempfile.TemporaryDirectory() as work:
        cwd = os.path.join(work, "cwd")
        os.makedirs(cwd)
        write_database(os.path.join(cwd, "pci.dbn"))
        # A bridge and a display controller, then two adapters.
        sysfs = os.path.join(work, "sysfs")
        write_sysfs(sysfs, [("0000:00:00.0", 0x060000, 0x8086, 0x1237),
                            ("0000:00:02.0", 0x030000, 0x1234, 0x1111),
                            ("0000:00:03.0", 0x020000, 0x8086, 0x10D3),
                            ("0000:00:05.0", 0x020000, 0x10EC, 0x8168)])
        proc = os.path.join(work, "proc")
        write_proc(proc, [("00/00.0", 0x060000, 0x8086, 0x1237),
                          ("00/02.0", 0x030000, 0x1234, 0x1111),
                          ("00/03.0", 0x020000, 0x8086, 0x10D3),
                          ("00/05.0", 0x020000, 0x10EC, 0x8168)])
        # Each bus alone: with sysfs failing, the machine's own /proc must not answer instead.
        sweep_tovrime(sweep, "sysfs", tovrime,
                      f"mount --bind {shlex.quote(sysfs)} /sys/bus/pci/devices && "
                      "mount -t tmpfs none /proc/bus", cwd, second,
                      "/sys/bus/pci/devices/0000:00:03.0/class")
        sweep_tovrime(sweep, "/proc/bus/pci", tovrime,
                      "mount -t tmpfs none /sys/bus/pci && "
                      f"mount --bind {shlex.quote(proc)} /proc/bus/pci", cwd, second,
                      "/proc/bus/pci/00/03.0")
        mk = os.path.join(work, "mkdb")
        os.makedirs(mk)
        sweep_mkdb(sweep, mkdb, mk)
    for setup, n in sweep.runs.items():
        print(f"fault sweep: {setup}: {n} runs")
    for line in sweep.unsound:
        print("UNSOUND " + line)
    total = sum(sweep.runs.values())
    if sweep.unsound:
        print(f"fault sweep: {len(sweep.unsound)} of {total} runs broke the contract")
        return 1
    print(f"fault sweep: all {total} runs sound")
    return 0


if __name__ == "__main__":
    sys.exit(main())
