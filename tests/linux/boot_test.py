#!/usr/bin/env python3
"""Boots a kernel and initramfs under qemu-system-x86_64 (TCG), types tovrime at the shell's
prompt on the serial console ("(initramfs) " for initramfs-tools, "cmdline:/# " for dracut's
rd.break=cmdline) and checks its report, byte for byte.

The guest has no disk and no network backend: an e1000 at slot 5 with a virtio RNG before it.
Every wait is bounded; on any failure the whole serial log is printed."""

import argparse
import os
import re
import select
import subprocess
import sys
import time

EXPECTED = (
    "\n"
    "TOVRIME has determined the following network adapter from reading the PCI bus:\n"
    "\n"
    "Bus:  0  Device:  5  Function:  0 \n"
    "\n"
    "PCI vendor: 8086 = Intel Corporation\n"
    "PCI device: 100E = 82540EM Gigabit Ethernet Controller\n"
)


class Failure(Exception):
    pass


class Console:
    def __init__(self, proc, log_path, prompt):
        self.proc = proc
        self.prompt = prompt
        self.text = ""
        self.seen = 0  # what earlier waits have consumed
        self.log = open(log_path, "w", encoding="utf-8", errors="replace")

    def _read(self, deadline):
        ready, _, _ = select.select([self.proc.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            return False
        data = os.read(self.proc.stdout.fileno(), 65536)
        if not data:
            raise Failure("qemu closed the serial console")
        chunk = data.decode("utf-8", errors="replace").replace("\r\n", "\n").replace("\r", "")
        self.text += chunk
        self.log.write(chunk)
        self.log.flush()
        return True

    def wait_for(self, what, seconds):
        """The output from the last wait up to and including `what`."""
        deadline = time.monotonic() + seconds
        while True:
            at = self.text.find(what, self.seen)
            if at >= 0:
                start, self.seen = self.seen, at + len(what)
                return self.text[start:at]
            if time.monotonic() >= deadline:
                raise Failure(f"no {what!r} within {seconds} s")
            self._read(deadline)

    def type(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def run(self, command, seconds):
        """Types a command at the prompt; its output, without the echoed command line."""
        self.type(command)
        # Busybox's line editor asks where the cursor is (ESC [6n) right after each prompt.
        out = re.sub(r"^\x1b\[[0-9;?]*[A-Za-z]", "", self.wait_for(self.prompt, seconds))
        echoed = command + "\n"
        if not out.startswith(echoed):
            raise Failure(f"the console did not echo {command!r}: {out!r}")
        return out[len(echoed):]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--initrd", required=True)
    parser.add_argument("--database-size", type=int,
                        help="bytes of the pci.dbn the hook was to copy (at a prompt)")
    parser.add_argument("--log", required=True)
    parser.add_argument("--boot-timeout", type=int, default=300)
    parser.add_argument("--prompt", default="(initramfs) ")
    # break=top: initramfs-tools' init mounts /proc and /sys and then opens its shell.
    parser.add_argument("--append", default="console=ttyS0 break=top quiet loglevel=0")
    parser.add_argument("--name", default="boot-test")
    parser.add_argument("--memory", default="512")
    # The Debian installer has no shell prompt to type at: its preseed early_command runs tovrime
    # and writes the report and its status to the serial console between two marker lines.
    parser.add_argument("--between", nargs=2, metavar=("BEGIN", "END"),
                        help="read the report between these lines instead of typing at a prompt")
    args = parser.parse_args()
    if not args.between and args.database_size is None:
        parser.error("--database-size is needed at a prompt")
    name = args.name

    qemu = [
        "qemu-system-x86_64", "-nodefaults", "-machine", "pc,accel=tcg", "-m", args.memory,
        "-display", "none", "-no-reboot", "-serial", "stdio",
        "-kernel", args.kernel, "-initrd", args.initrd,
        "-append", args.append,
        "-device", "virtio-rng-pci,addr=0x4",
        "-device", "e1000,addr=0x5",
    ]
    started = time.monotonic()
    proc = subprocess.Popen(qemu, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    console = Console(proc, args.log, args.prompt)
    try:
        if args.between:
            begin, end = args.between
            console.wait_for(begin + "\n", args.boot_timeout)
            booted = time.monotonic() - started
            report = console.wait_for(end, 60)
            status = console.wait_for("\n", 10)
            if report != EXPECTED:
                raise Failure(f"the report differs:\nexpected {EXPECTED!r}\n     got {report!r}")
            if status.strip() != "status=0":
                raise Failure(f"tovrime ended with {status.strip()!r}")
            print(f"{name}: report after {booted:.1f} s")
            print(f"{name}: the report on the serial console:")
            sys.stdout.write("".join("| " + line + "\n" for line in report.split("\n")[:-1]))
            return 0
        console.wait_for(args.prompt, args.boot_timeout)
        booted = time.monotonic() - started
        console.type("")  # an empty line: the prompt again, so every wait starts at a fresh one
        console.wait_for(args.prompt, 30)

        report = console.run("tovrime", 60)
        status = console.run('echo "status=$?"', 30)
        elsewhere = console.run("cd /run && tovrime; cd /", 60)
        # ls, as dracut's base has no wc: the size is the fifth field of ls -ln.
        where = console.run("pwd; ls /pci.dbn 2>&1; ls -ln /usr/share/tovrime/pci.dbn", 30)
        if report != EXPECTED:
            raise Failure(f"the report differs:\nexpected {EXPECTED!r}\n     got {report!r}")
        if status.strip() != "status=0":
            raise Failure(f"tovrime ended with {status.strip()!r}")
        if elsewhere != EXPECTED:
            raise Failure(f"the report from /run differs:\nexpected {EXPECTED!r}\n     got "
                          f"{elsewhere!r}")
        lines = where.split("\n")
        # The shell works in /, which holds no pci.dbn: the names came from the image's copy
        # where the program looks when the current directory has none, the packaged one.
        if (len(lines) < 3 or lines[0] != "/" or "No such file" not in lines[1]
                or lines[2].split()[4:5] != [str(args.database_size)]):
            raise Failure(f"not the initramfs copy: {where!r}")
        ran = time.monotonic() - started - booted

        console.type("poweroff -f || echo o >/proc/sysrq-trigger")
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure("the guest did not power off within 60 s")
        print(f"{name}: prompt after {booted:.1f} s, report and checks in {ran:.1f} s, "
              f"powered off after {time.monotonic() - started:.1f} s in all")
        print(f"{name}: the report at the {args.prompt.strip()!r} prompt:")
        sys.stdout.write("".join("| " + line + "\n" for line in report.split("\n")[:-1]))
        return 0
    except Failure as failure:
        print(f"{name}: FAILED: {failure}", file=sys.stderr)
        print(f"{name}: the serial log:", file=sys.stderr)
        sys.stderr.write(console.text)
        return 1
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    sys.exit(main())
