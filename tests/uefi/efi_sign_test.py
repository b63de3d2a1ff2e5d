#!/usr/bin/env python3
"""scripts/efi-sign on a built image, with a key and certificate made here: the signed copy
verifies against the certificate and nothing else changes; an image with bytes after its last
section (what sbsign warns of as a gap) and a DER certificate are refused, and no .signed file is
left behind.

Usage: efi_sign_test.py IMAGE     (a tovrime .efi as scripts/efi-build makes it)"""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        key, cert, der = (os.path.join(work, n) for n in ("db.key", "db.crt", "db.der"))
        subprocess.run(["openssl", "req", "-new", "-x509", "-newkey", "rsa:2048", "-nodes",
                        "-subj", "/CN=tovrime efi-sign test/", "-days", "1", "-keyout", key,
                        "-out", cert], check=True, capture_output=True)
        subprocess.run(["openssl", "x509", "-in", cert, "-outform", "DER", "-out", der],
                       check=True)
        fitted = os.path.join(work, "fitted.efi")
        shutil.copyfile(sys.argv[1], fitted)
        gap = os.path.join(work, "gap.efi")
        shutil.copyfile(sys.argv[1], gap)
        with open(gap, "ab") as f:
            f.write(b"\0" * 4096)
        cases = [
            # name, image, certificate, what the output must say (None: signed)
            ("a fitted image", fitted, cert, None),
            ("bytes after the last section", gap, cert, "gaps between PE/COFF sections"),
            ("a DER certificate", fitted, der, "is not PEM"),
        ]
        for name, image, certificate, refusal in cases:
            with open(image, "rb") as f:
                before = f.read()
            result = subprocess.run([os.path.join(ROOT, "scripts", "efi-sign"), key, certificate,
                                     image], capture_output=True, text=True)
            signed = image + ".signed"
            if refusal is None:
                verified = result.returncode == 0 and subprocess.run(
                    ["sbverify", "--cert", cert, signed], capture_output=True).returncode == 0
                with open(image, "rb") as f:
                    problem = ("" if verified and f.read() == before else
                               f"not signed and verified: {result.stderr.strip()!r}")
            else:
                problem = ("" if result.returncode and refusal in result.stderr and
                           not os.path.exists(signed) else
                           f"exit {result.returncode}, {result.stderr.strip()!r}, not {refusal!r}")
            if os.path.exists(signed):
                os.unlink(signed)
            if problem:
                failed += 1
                print(f"FAIL {name}: {problem}")
            else:
                print(f"ok   {name}: " + (f"refused, {refusal}" if refusal else
                                          "IMAGE.signed, verified by sbverify"))
    print(f"efi-sign-test: {len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
