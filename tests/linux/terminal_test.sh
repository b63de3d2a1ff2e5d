#!/usr/bin/env bash
# The report as a person sees it: tovrime in a tmux pane of 80 and of 40 columns, on a fixture
# bus, with a database whose names test the row rules. The screen is read with capture-pane
# and compared row by row.
set -euo pipefail
tovrime=$(realpath "$1")
skip=77
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed" >&2
  [ -n "${CI:-}" ] && exit 1
  exit $skip
fi
if ! unshare --mount true 2>/dev/null; then
  echo "unshare --mount needs root" >&2
  [ -n "${CI:-}" ] && exit 1
  exit $skip
fi

work=$(mktemp -d)
socket=tovrime-terminal-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# A virtio network function at 0000:00:03.0: vendor 1AF4h, device 1041h.
fn=$work/devices/0000:00:03.0
mkdir -p "$fn"
printf '0x020000\n' >"$fn/class"
{ printf '\xf4\x1a\x41\x10'; head -c 60 /dev/zero; } >"$fn/config"

# The vendor line is exactly 80 glyphs; the device name (62) does not fit after its label.
xs=$(printf 'x%.0s' $(seq 46))
ds=$(printf 'D%.0s' $(seq 62))
{
  printf 'v 1af4 Glyphs \x01\x07\x1b\x0e\x80\xe1\xb0\xff%s\r\n' "$xs"
  printf 'd 1af41041 %s\r\n' "$ds"
} >"$work/pci.dbn"
cat >"$work/r" <<SCRIPT
#!/bin/sh
exec unshare --mount sh -c 'mount --bind "\$0" /sys/bus/pci/devices && exec "\$1"' "$work/devices" "$tovrime"
SCRIPT
chmod +x "$work/r"

glyphs=$(printf '\xe2\x98\xba\xe2\x80\xa2\xe2\x86\x90\xe2\x99\xab\xc3\x87\xc3\x9f\xe2\x96\x91\xc2\xa0')
heading="TOVRIME has determined the following network adapter from reading the PCI bus:"

# Runs ./r at the prompt of a fresh shell in a pane `width` columns wide; prints the screen.
screen() {
  local width=$1 session=w$1
  tmux -L "$socket" -u new-session -d -s "$session" -x "$width" -y 40 -c "$work" \
    "env -i PATH=$PATH LANG=C.UTF-8 TERM=screen PS1='$ ' bash --norc --noprofile -i"
  for _ in $(seq 50); do
    tmux -L "$socket" capture-pane -p -t "$session" | grep -q '^\$' && break
    sleep 0.1
  done
  tmux -L "$socket" send-keys -t "$session" './r' Enter
  for _ in $(seq 100); do
    # Done when a second prompt stands on the last row written.
    [ "$(tmux -L "$socket" capture-pane -p -t "$session" | grep -c '^\$')" -ge 2 ] && break
    sleep 0.1
  done
  tmux -L "$socket" capture-pane -p -N -t "$session" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

expect() {
  local width=$1 expected=$2 actual
  actual=$(screen "$width")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: the ${width}-column screen differs (expected, then actual):" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    return 1
  fi
  echo "ok: ${width}-column screen"
}

status=0
expect 80 "\$ ./r

$heading

Bus:  0  Device:  3  Function:  0 

PCI vendor: 1AF4 = Glyphs $glyphs$xs

PCI device: 1041 = 
$ds
\$ " || status=1

expect 40 "\$ ./r

${heading:0:40}
${heading:40}

Bus:  0  Device:  3  Function:  0 

PCI vendor: 1AF4 = Glyphs $glyphs${xs:0:6}
${xs:6}

PCI device: 1041 = ${ds:0:21}
${ds:21:40}
${ds:61}
\$ " || status=1
exit $status
