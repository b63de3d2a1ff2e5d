#!/bin/bash
# dracut module: puts tovrime and its name database into the initramfs. The database goes where
# the program looks when the current directory has none, so tovrime names the adapter from any
# directory of the emergency shell (rd.break, or a root that did not come up).

# Included by default once installed, as the initramfs-tools hook is; left out only when the
# program itself is missing.
check() {
    require_binaries tovrime || return 1
    return 0
}

# The shell to type it at comes from base. Named, not numbered: module numbers change.
depends() {
    echo base
    return 0
}

install() {
    inst_binary /usr/bin/tovrime
    inst_simple /usr/share/tovrime/pci.dbn
}
