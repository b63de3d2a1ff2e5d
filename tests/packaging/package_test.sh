#!/usr/bin/env bash
# The Debian packages hold exactly what they promise: tovrime the programs, their manual pages
# and the name database built beside them; tovrime-initramfs the executable hook alone;
# tovrime-dracut the module alone; the installer's tovrime-udeb the static program and the
# database, without documentation.
# Usage: tests/packaging/package_test.sh DEB_DIR   (what scripts/deb made)
set -euo pipefail
dir=$1
status=0
files() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\.||' | sort; }
expect() {   # PACKAGE FILE...: the package's .deb holds exactly these files
  local pkg=$1 deb
  shift
  deb=$(find "$dir" -maxdepth 1 \( -name "${pkg}_*.deb" -o -name "${pkg}_*.udeb" \) | head -n 1)
  if [ -z "$deb" ]; then echo "no $pkg package in $dir" >&2; status=1; return; fi
  if [ "$(files "$deb")" != "$(printf '%s\n' "$@" | sort)" ]; then
    echo "$pkg does not hold exactly the promised files:" >&2
    diff <(printf '%s\n' "$@" | sort) <(files "$deb") >&2 || true
    status=1
  fi
}
expect tovrime /usr/bin/tovrime /usr/bin/tovrime-mkdb /usr/share/man/man1/tovrime.1.gz \
  /usr/share/man/man1/tovrime-mkdb.1.gz /usr/share/tovrime/pci.dbn \
  /usr/share/doc/tovrime/changelog.gz /usr/share/doc/tovrime/copyright
expect tovrime-initramfs /usr/share/initramfs-tools/hooks/tovrime \
  /usr/share/doc/tovrime-initramfs/changelog.gz /usr/share/doc/tovrime-initramfs/copyright
expect tovrime-dracut /usr/lib/dracut/modules.d/90tovrime/module-setup.sh \
  /usr/share/doc/tovrime-dracut/changelog.gz /usr/share/doc/tovrime-dracut/copyright
expect tovrime-udeb /usr/bin/tovrime /usr/share/tovrime/pci.dbn
expect tovrime-dos /usr/share/tovrime/dos/TOVRIME.EXE /usr/share/tovrime/dos/PCI.DBN \
  /usr/share/tovrime/dos/TOVRIME.ZIP \
  /usr/share/doc/tovrime-dos/changelog.gz /usr/share/doc/tovrime-dos/copyright
# tovrime-efi is built on amd64 for every machine: all four images, the boot media and the BIOS program.
efi_images=(tovrime-x64.efi tovrime-ia32.efi tovrime-aa64.efi tovrime-riscv64.efi)
media=(/usr/lib/tovrime/efi/tovrime-boot.img /usr/lib/tovrime/efi/tovrime-boot.iso
       /usr/lib/tovrime/efi/tovrime-floppy.img /boot/tovrime/tovrime.bin
       /boot/tovrime/pci.dbn)
if [ -n "$(find "$dir" -maxdepth 1 -name 'tovrime-efi_*.deb')" ]; then
  expect tovrime-efi "${efi_images[@]/#//boot/tovrime/}" /etc/grub.d/20_tovrime \
    /usr/lib/tovrime/efi/pci.dbn "${media[@]}" \
    /usr/share/doc/tovrime-efi/changelog.gz /usr/share/doc/tovrime-efi/copyright
  efi=$(find "$dir" -maxdepth 1 -name 'tovrime-efi_*_all.deb' | head -n 1)
  [ -n "$efi" ] || { echo "tovrime-efi is not Architecture: all" >&2; status=1; }
  if [ -n "$efi" ]; then
    for efi_image in "${efi_images[@]}"; do
      # A PE image: "MZ", and at the offset in 3Ch the "PE\0\0" signature.
      image=$(mktemp)
      dpkg-deb --fsys-tarfile "$efi" | tar -xO "./boot/tovrime/$efi_image" >"$image"
      pe=$(od -An -tu4 -j60 -N4 "$image" | tr -d ' ')
      if [ "$(head -c 2 "$image")" != MZ ] || [ "$(od -An -c -j "$pe" -N4 "$image" | tr -d ' ')" != 'PE\0\0' ]; then
        echo "tovrime-efi: $efi_image is no PE image" >&2
        status=1
      fi
      # The pci.dbn installed beside it is, byte for byte, the one it carries.
      dpkg-deb --fsys-tarfile "$efi" | tar -xO ./usr/lib/tovrime/efi/pci.dbn >"$image.dbn"
      if ! python3 -c 'import sys; sys.exit(open(sys.argv[1], "rb").read() not in open(sys.argv[2], "rb").read())' \
          "$image.dbn" "$image"; then
        echo "tovrime-efi: $efi_image does not carry the pci.dbn beside it" >&2
        status=1
      fi
      # Laid out for signing and for shim, its SBAT line naming the package's upstream version.
      version=$(dpkg-deb -f "$efi" Version)
      python3 "$(dirname "$0")/../uefi/pe_layout_test.py" "${version%-*}" "$image" >&2 || status=1
      rm -f "$image" "$image.dbn"
    done
    # The boot menu entry is the administrator's to change, and kept on removal.
    dpkg-deb --ctrl-tarfile "$efi" | tar -xO ./conffiles | grep -qx /etc/grub.d/20_tovrime ||
      { echo "tovrime-efi: /etc/grub.d/20_tovrime is no conffile" >&2; status=1; }
  fi
fi
dos=$(find "$dir" -maxdepth 1 -name 'tovrime-dos_*_all.deb' | head -n 1)
if [ -n "$dos" ]; then
  # An MZ executable whose header declares the file's own length (pages of 512 bytes).
  exe=$(mktemp)
  dpkg-deb --fsys-tarfile "$dos" | tar -xO ./usr/share/tovrime/dos/TOVRIME.EXE >"$exe"
  read -r magic last pages < <(od -An -tu2 -N6 "$exe")
  size=$(stat -c %s "$exe")
  rm -f "$exe"
  if [ "$magic" != 23117 ] || [ $(((pages - 1) * 512 + (last == 0 ? 512 : last))) -ne "$size" ]; then
    echo "tovrime-dos: TOVRIME.EXE is no MZ executable of its own length" >&2
    status=1
  fi
fi

initramfs=$(find "$dir" -maxdepth 1 -name 'tovrime-initramfs_*.deb' | head -n 1)
if [ -n "$initramfs" ]; then
  dpkg-deb --fsys-tarfile "$initramfs" | tar -tv | grep -q '^-rwxr-xr-x .*/hooks/tovrime$' ||
    { echo "the hook is not executable" >&2; status=1; }
  depends=$(dpkg-deb -f "$initramfs" Depends)
  for need in tovrime initramfs-tools; do
    [[ ", $depends," == *", $need,"* ]] || { echo "tovrime-initramfs lacks Depends: $need" >&2; status=1; }
  done
  # Installing it must rebuild the initramfs, removing it too.
  dpkg-deb --ctrl-tarfile "$initramfs" | tar -xO ./triggers | grep -q '^activate-noawait update-initramfs$' ||
    { echo "tovrime-initramfs does not trigger update-initramfs" >&2; status=1; }
fi
dracut=$(find "$dir" -maxdepth 1 -name 'tovrime-dracut_*.deb' | head -n 1)
if [ -n "$dracut" ]; then
  dpkg-deb --fsys-tarfile "$dracut" | tar -tv | grep -q '^-rwxr-xr-x .*/90tovrime/module-setup.sh$' ||
    { echo "module-setup.sh is not executable" >&2; status=1; }
  depends=$(dpkg-deb -f "$dracut" Depends)
  for need in tovrime 'dracut | dracut-core'; do
    [[ ", $depends," == *", $need,"* ]] || { echo "tovrime-dracut lacks Depends: $need" >&2; status=1; }
  done
fi
udeb=$(find "$dir" -maxdepth 1 -name 'tovrime-udeb_*.udeb' | head -n 1)
if [ -n "$udeb" ]; then
  # The installer has no libstdc++: no dynamic loader, no libraries.
  program=$(mktemp)
  dpkg-deb --fsys-tarfile "$udeb" | tar -xO ./usr/bin/tovrime >"$program"
  headers=$(readelf -l "$program") || headers=
  rm -f "$program"
  if ! grep -q 'LOAD' <<<"$headers" || grep -q 'INTERP\|DYNAMIC' <<<"$headers"; then
    echo "the udeb's tovrime is not a static executable" >&2
    status=1
  fi
  [ "$(dpkg-deb -f "$udeb" Section)" = debian-installer ] ||
    { echo "tovrime-udeb is not in Section debian-installer" >&2; status=1; }
fi
tovrime=$(find "$dir" -maxdepth 1 -name 'tovrime_*.deb' | head -n 1)
built=$(find "$dir" -path '*/obj-*/pci.dbn' | head -n 1)
if [ -n "$tovrime" ] && ! cmp -s <(dpkg-deb --fsys-tarfile "$tovrime" | tar -xO ./usr/share/tovrime/pci.dbn) "$built"; then
  echo "the packaged pci.dbn is not the one the build made" >&2
  status=1
fi
if [ -n "$udeb" ] && ! cmp -s <(dpkg-deb --fsys-tarfile "$udeb" | tar -xO ./usr/share/tovrime/pci.dbn) "$built"; then
  echo "the udeb's pci.dbn is not the one the build made" >&2
  status=1
fi
[ $status -eq 0 ] && echo "packages in $dir: the promised files, executable hooks, the update-initramfs trigger, a static udeb"
exit $status
