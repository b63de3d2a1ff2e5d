#!/usr/bin/env python3
"""Secure Boot under QEMU (TCG, q35 with SMM) on Debian's OVMF_CODE_4M.secboot.fd and
OVMF32_CODE_4M.secboot.fd, with keys made for this run, and on AAVMF (-M virt) with Debian's
snakeoil key enrolled (AAVMF_VARS.snakeoil.fd).

Enrolment: PK, KEK and db certificates from openssl, their signature lists signed with
sign-efi-sig-list (db by KEK, KEK by PK, PK by itself), compiled into tests/uefi/secure_boot/enrol.cc
and booted once on a copy of the firmware's variable store, which starts in setup mode. The same
boot must report SetupMode 0 and SecureBoot 1. Every case then boots on a copy of that store.

- The firmware itself: the image signed by scripts/efi-sign runs (report, prompt, a key returns
  to the firmware); the unsigned image and a signed one with one byte changed are refused
  ("Access Denied"). So on AArch64, the image signed with the snakeoil key.
- Debian's signed shim and GRUB (db: the Microsoft UEFI CA 2011, read out of
  OVMF_VARS_4M.ms.fd, and this run's certificate): GRUB's chainloader runs the signed image and
  refuses the unsigned one ("bad shim signature"); shim loading the signed image directly as
  grubx64.efi runs it, and refuses a signed image without .sbat ("Security Violation").
- The machine owner's key: db holds only Microsoft's UEFI CA and shim's MokList this run's
  certificate, written by the enrolment as MokManager leaves it. The firmware refuses the signed
  image; GRUB's chainloader and shim run it.

Usage: secure_boot_test.py --efi DIR [--only NAME ...] [--jobs N]
DIR holds tovrime-x64.efi, tovrime-ia32.efi and tovrime-aa64.efi. Needs openssl, efitools,
sbsigntool, g++-12 with -m32, mtools, qemu-system-x86, qemu-system-arm, ovmf, ovmf-ia32,
qemu-efi-aarch64, shim-signed, grub-efi-amd64-signed."""

import argparse
import functools
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from dataclasses import dataclass

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), p)
                for p in ["../lib"]]
from efi_test import Serial, fat_image  # noqa: E402
from qemu_guest import Failure, aavmf_variables, copy_variables, keep_variables, run_matrix  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
WAIT = 180  # seconds for any one step; q35 with SMM boots to the report in about 10 s under TCG
OWNER = str(uuid.uuid4())  # the signature owner of every list this run enrols

ARCH = {
    # emulator, firmware code, its variable store, removable-media boot name
    "x64": ("qemu-system-x86_64", "/usr/share/OVMF/OVMF_CODE_4M.secboot.fd",
            "/usr/share/OVMF/OVMF_VARS_4M.fd", "BOOTX64.EFI"),
    "ia32": ("qemu-system-i386", "/usr/share/OVMF/OVMF32_CODE_4M.secboot.fd",
             "/usr/share/OVMF/OVMF32_VARS_4M.fd", "BOOTIA32.EFI"),
    # AAVMF with Debian's snakeoil key in PK, KEK and db, Secure Boot on: each case boots from the
    # store its first boot left (tests/lib/qemu_guest.py, AAVMF_EMPTY).
    "aa64": ("qemu-system-aarch64", "/usr/share/AAVMF/AAVMF_CODE.snakeoil.fd",
             "/usr/share/AAVMF/AAVMF_VARS.snakeoil.fd", "BOOTAA64.EFI"),
}
# The snakeoil key's private half, shipped for testing, and its passphrase.
SNAKEOIL = ("/usr/share/qemu-efi-aarch64/PkKek-1-snakeoil.key",
            "/usr/share/qemu-efi-aarch64/PkKek-1-snakeoil.pem", "snakeoil")
SHIM = "/usr/lib/shim/shimx64.efi.signed"
GRUB = "/usr/lib/grub/x86_64-efi-signed/grubx64.efi.signed"
MS_VARS = "/usr/share/OVMF/OVMF_VARS_4M.ms.fd"
PROMPT = "Press any key to continue."
BACK_IN_GRUB = "tovrime-test: back in GRUB"


@dataclass
class Case:
    name: str
    arch: str = "x64"
    # signed, unsigned, modified, no-sbat (signed, its .sbat taken out), signed-not-in-db (signed,
    # to be refused)
    image: str = "signed"
    loader: str = "firmware"  # firmware, grub (shim, then GRUB's chainloader), shim (as grubx64)
    # the store (Setup.store); "" the firmware's own, for shim Microsoft's too; "snakeoil" the
    # firmware's template with Debian's test key enrolled, the image signed with that key
    keys: str = ""


CASES = [
    Case("x64-signed"),
    Case("x64-unsigned", image="unsigned"),
    Case("x64-modified", image="modified"),
    Case("ia32-signed", arch="ia32"),
    Case("ia32-unsigned", arch="ia32", image="unsigned"),
    Case("ia32-modified", arch="ia32", image="modified"),
    Case("grub-chainloader-signed", loader="grub"),
    Case("grub-chainloader-unsigned", image="unsigned", loader="grub"),
    Case("shim-direct-signed", loader="shim"),
    Case("shim-direct-no-sbat", image="no-sbat", loader="shim"),
    # The key in shim's MokList only: the firmware refuses what shim and GRUB then run.
    Case("mok-firmware-signed", image="signed-not-in-db", keys="mok"),
    Case("mok-grub-chainloader-signed", loader="grub", keys="mok"),
    Case("mok-shim-direct-signed", loader="shim", keys="mok"),
    Case("aa64-signed", arch="aa64", keys="snakeoil"),
    Case("aa64-unsigned", arch="aa64", image="unsigned", keys="snakeoil"),
    Case("aa64-modified", arch="aa64", image="modified", keys="snakeoil"),
]


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, **options)


class Keys:
    """This run's PK, KEK and db, made once in WORK."""

    def __init__(self, work):
        self.work = work
        for name in ("PK", "KEK", "db"):
            run("openssl", "req", "-new", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256",
                "-days", "30", "-subj", f"/CN=tovrime test {name}/", "-keyout", self.key(name),
                "-out", self.cert(name))

    def key(self, name):
        return os.path.join(self.work, name + ".key")

    def cert(self, name):
        return os.path.join(self.work, name + ".crt")


def microsoft_uefi_ca(work):
    """The Microsoft Corporation UEFI CA 2011 certificate, out of the db that OVMF_VARS_4M.ms.fd
    holds: the DER certificates in the store, the one whose subject names it."""
    with open(MS_VARS, "rb") as f:
        store = f.read()
    for match in re.finditer(rb"\x30\x82", store):
        at = match.start()
        length, = struct.unpack_from(">H", store, at + 2)
        der = store[at:at + 4 + length]
        try:
            subject = run("openssl", "x509", "-inform", "DER", "-noout", "-subject",
                          input=der).stdout.decode()
        except subprocess.CalledProcessError:
            continue
        if "UEFI CA 2011" in subject:
            path = os.path.join(work, "microsoft-uefi-ca.der")
            with open(path, "wb") as f:
                f.write(der)
            return path
    raise Failure(f"no UEFI CA 2011 certificate in {MS_VARS}")


def auth_payloads(keys, db_certs, work):
    """sign-efi-sig-list's payloads for db (the given certificates, PEM or DER), KEK and PK."""
    lists = {}
    for name, certs in (("PK", [keys.cert("PK")]), ("KEK", [keys.cert("KEK")]), ("db", db_certs)):
        lists[name] = os.path.join(work, name + ".esl")
        with open(lists[name], "wb") as f:
            f.write(b"".join(signature_list(cert, work) for cert in certs))
    payloads = {}
    for name, signer in (("db", "KEK"), ("KEK", "PK"), ("PK", "PK")):
        payloads[name] = os.path.join(work, name + ".auth")
        run("sign-efi-sig-list", "-g", OWNER, "-k", keys.key(signer), "-c", keys.cert(signer),
            name, lists[name], payloads[name])
    return payloads


def signature_list(cert, work):
    """cert-to-efi-sig-list's list of one certificate (PEM, or DER named .der)."""
    name = os.path.splitext(os.path.basename(cert))[0]
    pem, esl = os.path.join(work, name + ".pem"), os.path.join(work, name + ".esl")
    run("openssl", "x509", "-inform", "DER" if cert.endswith(".der") else "PEM", "-in", cert,
        "-out", pem)
    run("cert-to-efi-sig-list", "-g", OWNER, pem, esl)
    with open(esl, "rb") as f:
        return f.read()


def enrol_app(arch, payloads, mok_list, work):
    """tests/uefi/secure_boot/enrol.cc with these payloads (and a MokList, b"" for none) compiled in,
    built by scripts/lib/efi-app as the program's images are."""
    with open(os.path.join(work, "payloads.h"), "w") as header:
        for name, variable in (("db", "db_auth"), ("KEK", "kek_auth"), ("PK", "pk_auth")):
            with open(payloads[name], "rb") as f:
                data = f.read()
            header.write(f"const unsigned char {variable}[] = "
                         f"{{{','.join(str(b) for b in data)}}};\n")
        header.write(f"constexpr unsigned kMokListSize = {len(mok_list)};\n"
                     f"const unsigned char mok_list[] = "
                     f"{{{','.join(str(b) for b in mok_list or b'0')}}};\n")
    efi = os.path.join(work, "enrol.efi")
    run(os.path.join(ROOT, "scripts", "lib", "efi-app"), arch, efi, "0", f"-I{work}",
        os.path.join(HERE, "secure_boot", "enrol.cc"))
    return efi


def qemu(arch, variables, disk):
    emulator, code = ARCH[arch][0], ARCH[arch][1]
    if arch == "aa64":
        machine = ["-machine", "virt", "-cpu", "cortex-a57"]
        disk_device = "virtio-blk-device,drive=disk"
    else:
        machine = ["-machine", "q35,smm=on", "-vga", "none",
                   "-global", "driver=cfi.pflash01,property=secure,value=on"]
        disk_device = "virtio-blk-pci,drive=disk"
    command = [emulator, *machine, "-accel", "tcg", "-m", "256", "-nodefaults",
               "-nic", "none", "-display", "none", "-serial", "stdio", "-monitor", "none",
               "-drive", f"if=pflash,format=raw,unit=0,readonly=on,file={code}",
               "-drive", f"if=pflash,format=raw,unit=1,file={variables}",
               "-drive", f"if=none,id=disk,format=raw,file={disk}",
               "-device", disk_device, "-device", "e1000,romfile="]
    return subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)


def stop(proc):
    if proc.poll() is None:
        proc.kill()
    proc.wait()


def without_sbat(path):
    """Takes the .sbat section, the last one, out of the image: what shim must refuse."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    pe, = struct.unpack_from("<I", data, 0x3C)
    count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    header = pe + 24 + optional_size + 40 * (count - 1)
    if data[header:header + 8] != b".sbat\0\0\0":
        raise Failure(f"{path}: the last section is not .sbat")
    va, _, raw_at = struct.unpack_from("<III", data, header + 12)
    data[header:header + 40] = bytes(40)
    struct.pack_into("<H", data, pe + 6, count - 1)
    struct.pack_into("<I", data, pe + 24 + 56, va)  # SizeOfImage: up to where .sbat began
    with open(path, "wb") as f:
        f.write(data[:raw_at])


class Setup:
    """What the cases share, made once on first use: keys, payloads, enrolled variable stores."""

    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="tovrime-secure-boot-")
        self.lock = threading.Lock()
        self.keys = Keys(self.work)
        self.locks = {}

    def once(self, key, make):
        with self.lock:
            entry = self.locks.setdefault(key, [threading.Lock(), None])
        with entry[0]:
            if entry[1] is None:
                entry[1] = make()
            return entry[1]

    def store(self, arch, keys):
        """A variable store with this run's PK and KEK enrolled, and for KEYS "own" this run's
        db certificate in db, "microsoft" Microsoft's UEFI CA too, "mok" only Microsoft's UEFI
        CA in db and this run's db certificate in shim's MokList."""
        return self.once(("store", arch, keys), functools.partial(self.enrol, arch, keys))

    def enrol(self, arch, keys):
        work = os.path.join(self.work, f"enrol-{arch}-{keys}")
        os.makedirs(work)
        own = self.keys.cert("db")
        db = [own] if keys == "own" else [self.once("ms", lambda: microsoft_uefi_ca(self.work))]
        if keys == "microsoft":
            db.append(own)
        mok_list = signature_list(own, work) if keys == "mok" else b""
        app = enrol_app(arch, auth_payloads(self.keys, db, work), mok_list, work)
        variables = os.path.join(work, "vars.fd")
        shutil.copyfile(ARCH[arch][2], variables)
        disk = os.path.join(work, "esp.img")
        fat_image(disk, {f"EFI/BOOT/{ARCH[arch][3]}": app})
        proc = qemu(arch, variables, disk)
        serial = Serial(proc)
        try:
            serial.wait_for("enrol: SetupMode ")
            state = "SetupMode " + serial.wait_for("\n").strip()
            if state != "SetupMode 0 SecureBoot 1":
                raise Failure(f"enrolment ({arch}) left {state!r}: {serial.text()[-600:]!r}")
            proc.wait(timeout=WAIT)  # the application powers off: the store is written
        finally:
            stop(proc)
        held = {"own": "db: this run's key", "microsoft": "db: Microsoft's UEFI CA, this run's key",
                "mok": "db: Microsoft's UEFI CA; MokList: this run's key"}[keys]
        print(f"ok   enrolment on {os.path.basename(ARCH[arch][1])}, {held}: {state}",
              flush=True)
        return variables

    def image(self, arch, kind, signer):
        return self.once(("image", arch, kind, signer),
                         functools.partial(self.make_image, arch, kind, signer))

    def signing_key(self, signer):
        """The key and certificate that sign: this run's db, or the snakeoil key unlocked."""
        if signer != "snakeoil":
            return self.keys.key("db"), self.keys.cert("db")
        key = os.path.join(self.work, "snakeoil.key")
        run("openssl", "rsa", "-in", SNAKEOIL[0], "-passin", f"pass:{SNAKEOIL[2]}", "-out", key)
        return key, SNAKEOIL[1]

    def make_image(self, arch, kind, signer):
        unsigned = os.path.join(self.args.efi, f"tovrime-{arch}.efi")
        if kind == "unsigned":
            return unsigned
        work = os.path.join(self.work, f"image-{arch}-{signer}")
        os.makedirs(work, exist_ok=True)
        copy = os.path.join(work, f"tovrime-{arch}.efi" + ("-no-sbat" if kind == "no-sbat" else ""))
        shutil.copyfile(unsigned, copy)
        if kind == "no-sbat":
            without_sbat(copy)
        run(os.path.join(ROOT, "scripts", "efi-sign"), *self.signing_key(signer), copy)
        if kind in ("signed", "no-sbat"):
            return copy + ".signed"
        # One byte of the SBAT text changed after signing: the digest no longer matches.
        with open(copy + ".signed", "rb") as f:
            data = bytearray(f.read())
        at = data.index(b"tovrime,1,tovrime")
        data[at] ^= 0x20
        modified = os.path.join(work, f"tovrime-{arch}.efi.modified")
        with open(modified, "wb") as f:
            f.write(data)
        return modified


SETUP = None
SETUP_LOCK = threading.Lock()


def check(case, args):
    global SETUP
    with SETUP_LOCK:
        if SETUP is None:
            SETUP = Setup(args)
        setup = SETUP
    if case.keys == "snakeoil":
        variables_template = aavmf_variables(case.name, ARCH[case.arch][2])
    else:
        variables_template = setup.store(case.arch, case.keys or
                                         ("own" if case.loader == "firmware" else "microsoft"))
    image = setup.image(case.arch, "signed" if case.image == "signed-not-in-db" else case.image,
                        "snakeoil" if case.keys == "snakeoil" else "db")
    work = tempfile.mkdtemp(prefix=f"tovrime-sb-{case.name}-", dir=setup.work)
    boot_name = ARCH[case.arch][3]
    if case.loader == "firmware":
        files = {f"EFI/BOOT/{boot_name}": image}
    elif case.loader == "shim":
        files = {"EFI/BOOT/BOOTX64.EFI": SHIM, "EFI/BOOT/grubx64.efi": image}
    else:
        config = os.path.join(work, "grub.cfg")
        with open(config, "w") as f:
            f.write(f"chainloader /tovrime/{os.path.basename(image)}\nboot\n"
                    f"echo {BACK_IN_GRUB}\n")
        files = {"EFI/BOOT/BOOTX64.EFI": SHIM, "EFI/BOOT/grubx64.efi": GRUB,
                 "EFI/BOOT/grub.cfg": config, f"tovrime/{os.path.basename(image)}": image}
    disk = os.path.join(work, "esp.img")
    fat_image(disk, files)
    variables = os.path.join(work, "vars.fd")
    copy_variables(variables_template, variables)
    started = time.monotonic()
    proc = qemu(case.arch, variables, disk)
    serial = Serial(proc)
    try:
        if case.image == "signed":
            serial.wait_for("Bus:")
            report = "Bus:" + serial.wait_for(PROMPT)
            elapsed = time.monotonic() - started
            # The e1000 named from the database inside the image.
            if "82540EM" not in report:
                raise Failure(f"the report does not name the 82540EM: {report!r}")
            serial.type(" ")
            after = {"firmware": "BdsDxe: ", "shim": "BdsDxe: ", "grub": BACK_IN_GRUB}
            serial.wait_for(after[case.loader])
            return (f"{case.name}: {case.loader} ran it, {report.splitlines()[0].strip()}, "
                    f"prompt, a key returned; boot to prompt {elapsed:.1f} s")
        refusal = {"firmware": "Access Denied", "grub": "bad shim signature",
                   "shim": "Security Violation"}[case.loader]
        before = serial.wait_for(refusal)
        if "Bus:" in before:
            raise Failure(f"the refused image ran: {before!r}")
        # The message's own line, without the frame shim draws around it.
        line = re.findall(r"[ -~]*$", before.splitlines()[-1] if before else "")[0]
        return f"{case.name}: {case.loader} refused it: {(line + refusal).strip()!r}"
    finally:
        stop(proc)
        if case.arch == "aa64":
            keep_variables(case.name, variables)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--efi", required=True)
    try:
        return run_matrix("secure-boot-test", CASES, check, parser, ("efi",))
    finally:
        if SETUP is not None:
            shutil.rmtree(SETUP.work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
