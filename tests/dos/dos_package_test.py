#!/usr/bin/env python3
"""Checks TOVRIME.ZIP, the FreeDOS package: its file list in FreeDOS's layout, 8.3 names, Deflate
only, the LSM's fields, the program and database beside each other as built, text in CR LF, and
that scripts/lib/dos-package makes the same bytes again from the same input.

Usage: dos_package_test.py TOVRIME.ZIP --exe TOVRIME.EXE --dbn PCI.DBN"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

FILES = ["APPINFO/TOVRIME.LSM", "BIN/TOVRIME.EXE", "BIN/PCI.DBN", "DOC/TOVRIME/TOVRIME.TXT",
         "DOC/TOVRIME/LICENSE.TXT"]
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Summary", "Keywords", "Author",
              "Maintained-by", "Primary-site", "Original-site", "Platforms", "Copying-policy"]
EIGHT_THREE = re.compile(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?")


def problems_of(path, exe, dbn, version):
    problems = []
    with zipfile.ZipFile(path) as package:
        entries = package.infolist()
        names = [e.filename for e in entries]
        if names != FILES:
            problems.append(f"files {names}, not {FILES}")
        for entry in entries:
            if not all(EIGHT_THREE.fullmatch(part) for part in entry.filename.split("/")):
                problems.append(f"{entry.filename}: not 8.3 names")
            if entry.compress_type != zipfile.ZIP_DEFLATED:
                problems.append(f"{entry.filename}: method {entry.compress_type}, not Deflate")
        contents = {name: package.read(name) for name in names}
    with open(exe, "rb") as f:
        if contents.get("BIN/TOVRIME.EXE") != f.read():
            problems.append("BIN/TOVRIME.EXE is not the one built")
    with open(dbn, "rb") as f:
        if contents.get("BIN/PCI.DBN") != f.read():
            problems.append("BIN/PCI.DBN is not the database given")
    for name in ("APPINFO/TOVRIME.LSM", "DOC/TOVRIME/TOVRIME.TXT", "DOC/TOVRIME/LICENSE.TXT"):
        data = contents.get(name, b"")
        if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
            problems.append(f"{name}: lines not ended by CR LF")
        if any(b > 0x7E and b != 0x0D for b in data if b != 0x0A) or \
           any(len(line) > 80 for line in data.split(b"\r\n")):
            problems.append(f"{name}: not ASCII of at most 80 columns")
    lines = contents.get("APPINFO/TOVRIME.LSM", b"").decode("ascii", "replace").split("\r\n")
    if lines[0] != "Begin3" or lines[-2:] != ["End", ""]:
        problems.append(f"the LSM is not Begin3 ... End: {lines[:1]} ... {lines[-2:]}")
    fields = dict(re.match(r"([A-Za-z-]+):\s*(.*)", line).groups()
                  for line in lines[1:-2] if re.match(r"[A-Za-z-]+:", line))
    if list(fields) != LSM_FIELDS:
        problems.append(f"LSM fields {list(fields)}, not {LSM_FIELDS}")
    want = {"Title": "TOVRIME", "Version": version, "Platforms": "DOS", "Copying-policy": "MIT"}
    for key, value in want.items():
        if fields.get(key) != value:
            problems.append(f"LSM {key}: {fields.get(key)!r}, not {value!r}")
    if not re.fullmatch(r"\d{4}-\d\d-\d\d", fields.get("Entered-date", "")):
        problems.append(f"LSM Entered-date {fields.get('Entered-date')!r}, not YYYY-MM-DD")
    if not all(fields.get(key) for key in LSM_FIELDS):
        problems.append("an LSM field is empty")
    text = contents.get("DOC/TOVRIME/TOVRIME.TXT", b"")
    if b"TOVRIME.ZIP" not in text or b"```" in text:
        problems.append("DOC/TOVRIME/TOVRIME.TXT is not docs/dos.md as text")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zip")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dbn", required=True)
    args = parser.parse_args()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    with open(os.path.join(root, "CMakeLists.txt")) as f:
        version = re.search(r"project\(tovrime VERSION ([0-9.]+)", f.read()).group(1)
    problems = problems_of(args.zip, args.exe, args.dbn, version)
    # Again from a copy of the same input, made later: the same bytes.
    work = tempfile.mkdtemp(prefix="tovrime-dos-package-")
    try:
        shutil.copyfile(args.exe, os.path.join(work, "TOVRIME.EXE"))
        subprocess.run([os.path.join(root, "scripts", "lib", "dos-package"), work,
                        os.path.abspath(args.dbn)], check=True, stdout=subprocess.DEVNULL)
        with open(args.zip, "rb") as a, open(os.path.join(work, "TOVRIME.ZIP"), "rb") as b:
            if a.read() != b.read():
                problems.append("scripts/lib/dos-package made other bytes from the same input")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for problem in problems:
        print(f"FAIL dos-package: {problem}")
    if not problems:
        print(f"ok   dos-package: {len(FILES)} files in FreeDOS's layout, LSM fields, "
              "the same bytes again")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
