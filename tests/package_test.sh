#!/usr/bin/env bash
# The Debian package holds exactly the files the install step puts in place, and those are
# the programs, their manual pages and the name database.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null)
deb=$(find "$work/pkg" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || { echo "cpack made no .deb" >&2; exit 1; }

installed=$(cd "$work/root" && find . -type f | sed 's|^\.||' | sort)
packaged=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\.||' | sort)
promised=$(printf '%s\n' /usr/bin/tovrime /usr/bin/tovrime-mkdb /usr/share/man/man1/tovrime-mkdb.1 \
  /usr/share/man/man1/tovrime.1 /usr/share/tovrime/pci.dbn | sort)

status=0
if [ "$installed" != "$promised" ]; then
  echo "the install step does not put exactly these in place:" >&2
  diff <(echo "$promised") <(echo "$installed") >&2 || true
  status=1
fi
if [ "$packaged" != "$installed" ]; then
  echo "the package differs from the install step:" >&2
  diff <(echo "$installed") <(echo "$packaged") >&2 || true
  status=1
fi
[ "$(dpkg-deb -f "$deb" Package)" = tovrime ] || { echo "package name is not tovrime" >&2; status=1; }
cmp -s "$build/pci.dbn" "$work/root/usr/share/tovrime/pci.dbn" || {
  echo "the packaged pci.dbn is not the one built" >&2
  status=1
}
[ $status -eq 0 ] && echo "package $(basename "$deb"): $(echo "$packaged" | wc -l) files as promised"
exit $status
