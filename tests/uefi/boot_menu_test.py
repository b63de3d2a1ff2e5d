#!/usr/bin/env python3
"""The GRUB menu entry of tovrime-efi, on this system with grub-efi-amd64-bin and tovrime-efi
installed (CI: a fresh Debian 12 root).

grub-mkconfig needs / and /boot on block devices it can name, so the system's /boot is copied
into an ext4 file system (a loop device over a file in /dev/shm, which GRUB takes for a disk of its
own) that is the root of a chroot; /usr comes in by bind mount, /etc as a copy (the test edits
/etc/default/grub there), and /sys/firmware is a tmpfs holding the EFI variables each case
fakes:
- no efivars: no entry; efivars: the entry, chaining /tovrime/tovrime-x64.efi;
  GRUB_DISABLE_TOVRIME=true: no entry;
- Secure Boot on (SecureBoot's fifth byte 1) without a signed image: no entry; with
  tovrime-x64.efi.signed beside it: the entry chains that one.
Then GRUB goes onto the EFI system partition as grub-install --removable lays it out, grub.cfg is
made by grub-mkconfig, and the disk boots under OVMF: the menu shows the entry, Enter over the serial console starts it,
the report names the e1000, the prompt waits, and a key returns to the menu.

Usage: unshare -m boot_menu_test.py     (as root, in a mount namespace of its own; needs grub-efi-amd64-bin, tovrime-efi, e2fsprogs,
dosfstools, mtools, fdisk, util-linux, qemu-system-x86, ovmf)"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../lib"]]
from efi_test import Serial  # noqa: E402
from qemu_guest import Failure  # noqa: E402

TITLE = "Network adapter (tovrime)"
SECURE_BOOT = "SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c"
WAIT = 180


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options)


class Root:
    """The chroot: one GPT disk on a loop device, its partitions an EFI system partition, / and
    /boot (ext4 both), the system's /usr bound in."""

    SIZE = "320M"
    TABLE = ("label: gpt\nsize=32M, type=U, name=esp\nsize=96M, type=L, name=root\n"
             "type=L, name=boot\n")
    # Partition number: its file system, and where it is mounted (/ first).
    PARTITIONS = {1: ("vfat", None), 2: ("ext4", "/"), 3: ("ext4", "/boot")}

    def __init__(self, work):
        self.work = work
        self.path = os.path.join(work, "root")
        self.image = os.path.join(work, "disk.img")
        self.device = None
        self.mounts = []

    def mount(self, *args, target):
        os.makedirs(target, exist_ok=True)
        run("mount", *args, target)
        self.mounts.append(target)

    def partition(self, number):
        return f"{self.device}p{number}"

    def __enter__(self):
        run("truncate", "-s", self.SIZE, self.image)
        run("sfdisk", "-q", self.image, input=self.TABLE)
        self.device = run("losetup", "-f", "--show", "-P", self.image).stdout.strip()
        # Without udev the partitions' nodes may need asking for.
        subprocess.run(["partx", "-a", self.device], capture_output=True, check=False)
        deadline = time.monotonic() + 10
        while not all(os.path.exists(self.partition(n)) for n in self.PARTITIONS):
            if time.monotonic() > deadline:
                raise Failure(f"no partitions of {self.device}")
            time.sleep(0.1)
        for number, (kind, target) in self.PARTITIONS.items():
            if kind == "vfat":
                run("mkfs.vfat", self.partition(number))
            else:
                run("mkfs.ext4", "-q", "-F", self.partition(number))
            if target:
                self.mount(self.partition(number), target=self.file(target))
        for link in ("bin", "sbin", "lib", "lib64"):
            if os.path.islink("/" + link):
                os.symlink(os.readlink("/" + link), self.file(link))
        shutil.copytree("/etc", self.file("etc"), symlinks=True)
        shutil.copytree("/boot", self.file("boot"), symlinks=True, dirs_exist_ok=True)
        for name in ("tmp", "var/tmp", "run", "boot/grub"):
            os.makedirs(self.file(name), exist_ok=True)
        self.mount("--bind", "/usr", target=self.file("usr"))
        self.mount("--bind", "/var/lib", target=self.file("var/lib"))
        self.mount("--bind", "/dev", target=self.file("dev"))
        self.mount("-t", "proc", "proc", target=self.file("proc"))
        self.mount("--rbind", "/sys", target=self.file("sys"))
        self.mount("-t", "tmpfs", "firmware", target=self.file("sys/firmware"))
        return self

    def unmount(self):
        for target in reversed(self.mounts):
            subprocess.run(["umount", "-R", "-l", target], capture_output=True, check=False)
        self.mounts.clear()
        if self.device:
            subprocess.run(["losetup", "-d", self.device], check=False)
            self.device = None

    def __exit__(self, *exc):
        self.unmount()

    def file(self, name):
        return os.path.join(self.path, name.lstrip("/"))

    def efivars(self, present, secure_boot=None):
        firmware = self.file("sys/firmware/efi")
        shutil.rmtree(firmware, ignore_errors=True)
        if present:
            os.makedirs(os.path.join(firmware, "efivars"))
            if secure_boot is not None:
                with open(os.path.join(firmware, "efivars", SECURE_BOOT), "wb") as f:
                    f.write(b"\x06\0\0\0" + bytes([secure_boot]))

    def setting(self, line):
        """/etc/default/grub of the chroot with LINE appended (None: as the system has it)."""
        text = ""
        if os.path.exists("/etc/default/grub"):  # made by grub-efi-amd64, not by the -bin package
            with open("/etc/default/grub") as f:
                text = f.read()
        with open(self.file("etc/default/grub"), "w") as f:
            f.write(text + (line + "\n" if line else ""))

    def chroot(self, *command):
        return run("chroot", self.path, *command)

    def entry(self):
        """The tovrime part of the menu grub-mkconfig writes, or "" when it holds none."""
        # With -o, grub-mkconfig also checks the script's syntax (grub-script-check).
        self.chroot("grub-mkconfig", "-o", "/tmp/grub.cfg")
        with open(self.file("tmp/grub.cfg")) as f:
            config = f.read()
        begin = config.index("### BEGIN /etc/grub.d/20_tovrime ###")
        end = config.index("### END /etc/grub.d/20_tovrime ###")
        return config[begin:end].split("\n", 1)[1]


def chained(entry):
    lines = [line.strip() for line in entry.splitlines() if line.strip().startswith("chainloader")]
    return lines[0].split()[1] if lines and TITLE in entry else None


def menu_cases(root):
    signed = root.file("boot/tovrime/tovrime-x64.efi.signed")
    cases = [
        ("no efivars", dict(present=False), None, False, None),
        ("efivars", dict(present=True), None, False, "/tovrime/tovrime-x64.efi"),
        ("GRUB_DISABLE_TOVRIME=true", dict(present=True), "GRUB_DISABLE_TOVRIME=true", False,
         None),
        ("Secure Boot off", dict(present=True, secure_boot=0), None, True,
         "/tovrime/tovrime-x64.efi"),
        ("Secure Boot on, no signed image", dict(present=True, secure_boot=1), None, False, None),
        ("Secure Boot on, a signed image", dict(present=True, secure_boot=1), None, True,
         "/tovrime/tovrime-x64.efi.signed"),
    ]
    problems = []
    for name, efivars, setting, with_signed, want in cases:
        root.efivars(**efivars)
        root.setting(setting)
        if with_signed:
            shutil.copyfile(root.file("boot/tovrime/tovrime-x64.efi"), signed)
        elif os.path.exists(signed):
            os.unlink(signed)
        entry = root.entry()
        got = chained(entry)
        if got != want:
            problems.append(f"{name}: chains {got}, not {want}:\n{entry}")
        else:
            print(f"ok   grub-mkconfig, {name}: " + (f"the entry chains {got}" if got else
                                                     "no entry"), flush=True)
    if os.path.exists(signed):
        os.unlink(signed)
    if problems:
        raise Failure("\n".join(problems))


def boot(root):
    """GRUB on the EFI system partition in the layout of grub-install --removable, grub.cfg by
    grub-mkconfig, then OVMF. grub-install itself needs the partition mounted, and this kernel
    mounts no FAT: the same core image is made with grub-mkimage (the modules to find /boot by
    its UUID, the prefix there) and copied in with mtools, the modules into /boot/grub."""
    uuid = run("blkid", "-s", "UUID", "-o", "value", root.partition(3)).stdout.strip()
    load = os.path.join(root.work, "load.cfg")
    with open(load, "w") as f:
        f.write(f"search.fs_uuid {uuid} root\nset prefix=($root)/grub\n")
    core = os.path.join(root.work, "BOOTX64.EFI")
    run("grub-mkimage", "-O", "x86_64-efi", "-o", core, "-c", load, "-p", "/grub",
        "part_gpt", "ext2", "search_fs_uuid")
    shutil.copytree("/usr/lib/grub/x86_64-efi", root.file("boot/grub/x86_64-efi"),
                    ignore=shutil.ignore_patterns("*.image", "*.module", "monolithic"))
    run("mmd", "-i", root.partition(1), "::/EFI", "::/EFI/BOOT")
    run("mcopy", "-i", root.partition(1), core, "::/EFI/BOOT/BOOTX64.EFI")
    root.efivars(present=True)
    # The menu on the firmware's console, which OVMF copies to the serial port; no countdown.
    root.setting("GRUB_TERMINAL=console\nGRUB_TIMEOUT=-1")
    root.chroot("grub-mkconfig", "-o", "/boot/grub/grub.cfg")
    # Written out and let go before QEMU reads the disk.
    run("sync")
    root.unmount()
    command = ["qemu-system-x86_64", "-M", "pc", "-accel", "tcg", "-m", "256", "-nodefaults",
               "-nic", "none", "-display", "none", "-vga", "none", "-serial", "stdio",
               "-monitor", "none",
               "-drive", "if=pflash,format=raw,unit=0,readonly=on,"
                         "file=/usr/share/OVMF/OVMF_CODE_4M.fd",
               "-drive", f"if=pflash,format=raw,unit=1,file={root.work}/vars.fd",
               "-drive", f"if=none,id=disk,format=raw,file={root.image}",
               "-device", "virtio-blk-pci,drive=disk", "-device", "e1000,romfile="]
    shutil.copyfile("/usr/share/OVMF/OVMF_VARS_4M.fd", f"{root.work}/vars.fd")
    started = time.monotonic()
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    serial = Serial(proc)
    try:
        serial.wait_for(TITLE, WAIT)
        serial.type("\r")
        serial.wait_for("Bus:", WAIT)
        report = "Bus:" + serial.wait_for("Press any key to continue.", WAIT)
        elapsed = time.monotonic() - started
        if "82540EM" not in report:
            raise Failure(f"the report does not name the 82540EM: {report!r}")
        serial.type(" ")
        serial.wait_for(TITLE, WAIT)
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()
    print(f"ok   OVMF, GRUB in the removable path, /boot on ext4 of its own: the entry chosen, "
          f"{report.splitlines()[0].strip()}, the 82540EM named, prompt, a key back to the menu; "
          f"boot to prompt {elapsed:.1f} s", flush=True)


def main():
    work = tempfile.mkdtemp(prefix="tovrime-boot-menu-")
    try:
        with Root(work) as root:
            if not os.path.isfile(root.file("boot/tovrime/tovrime-x64.efi")):
                raise Failure("no /boot/tovrime/tovrime-x64.efi: is tovrime-efi installed?")
            menu_cases(root)
            boot(root)
    except (Failure, subprocess.CalledProcessError) as error:
        detail = getattr(error, "stderr", "") or ""
        print(f"FAIL boot-menu-test: {error}\n{detail}", flush=True)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
