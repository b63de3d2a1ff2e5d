#!/usr/bin/env python3
"""scripts/ci/link-check on a small tree: it must name every relative link to no file and every
anchor to no heading, with its file and line, and pass over links in code, external links and
links that resolve.

Usage: link_check_test.py LINK_CHECK"""
import os
import subprocess
import sys
import tempfile

README = """# tool

See [the Linux page](docs/linux.md), [its install part](docs/linux.md#installing-it),
[the licence](LICENSE) and [the site](https://example.invalid/missing.md).
A [broken one](docs/gone.md) and [a bad anchor](docs/linux.md#no-such-part).

```
[in a code block](docs/also-gone.md)
```

Inline code is no link: `[x](docs/inline-gone.md)`. An anchor here: [top](#tool).

[ref]: docs/ref-gone.md
"""

LINUX = """# On Linux

## Installing `it`

Back to the [README](../README.md), to [a folder](../docs), and to [nothing](../nothing.txt "why").
"""

WANT = [
    "README.md:5: docs/gone.md (no such file)",
    "README.md:5: docs/linux.md#no-such-part (no heading #no-such-part in docs/linux.md)",
    "README.md:13: docs/ref-gone.md (no such file)",
    "docs/linux.md:5: ../nothing.txt (no such file)",
]


def check(script, files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        return subprocess.run([script, root], capture_output=True, text=True)


def main():
    script = sys.argv[1]
    failures = []
    broken = check(script, {"README.md": README, "docs/linux.md": LINUX, "LICENSE": "MIT\n"})
    if broken.returncode != 1 or broken.stdout.splitlines() != WANT:
        failures.append(f"broken tree: status {broken.returncode}, printed\n{broken.stdout}"
                        f"want status 1 and\n" + "\n".join(WANT))
    sound = check(script, {"README.md": README.split("A [broken")[0] + "\n",
                           "docs/linux.md": LINUX.replace(", and to [nothing](../nothing.txt \"why\")",
                                                          ""),
                           "LICENSE": "MIT\n"})
    if sound.returncode != 0 or sound.stdout.count("\n") != 1:
        failures.append(f"sound tree: status {sound.returncode}, printed\n{sound.stdout}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
