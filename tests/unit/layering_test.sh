#!/usr/bin/env bash
# The folders under src/ are floors: core at the bottom; pcbios, the real mode under a PC's BIOS,
# on it; the platforms linux and uefi on the core, dos and biosboot (the program the BIOS starts)
# on core and pcbios, none of which includes another; mkdb, a Linux tool, on core and linux. A
# file includes only from its own floor or lower ones. The core, pcbios and biosboot, which have
# no OS under them, also include no OS header and only the header-only parts of the standard
# library, so that they build where there is no C++ run-time (DOS, UEFI, the BIOS).
# Usage: tests/unit/layering_test.sh SRC_DIR
set -euo pipefail
src=$1
allowed() { # FROM TO: may a file of src/FROM include from src/TO?
  case $1:$2 in
    core:core | linux:core | linux:linux | uefi:core | uefi:uefi) return 0 ;;
    pcbios:core | pcbios:pcbios | dos:core | dos:pcbios | dos:dos) return 0 ;;
    biosboot:core | biosboot:pcbios | biosboot:biosboot) return 0 ;;
    mkdb:core | mkdb:linux | mkdb:mkdb) return 0 ;;
    *) return 1 ;;
  esac
}
# The standard headers the core may use: none of them needs the run-time library.
core_std='^(array|bit|compare|cstddef|cstdint|cstring|initializer_list|limits|optional|span|string_view|type_traits|utility)$'
status=0
checked=0
while IFS= read -r file; do
  floor=${file#"$src"/}
  floor=${floor%%/*}
  case $floor in
    core | linux | pcbios | dos | biosboot | uefi | mkdb) ;;
    *) echo "$file: src/$floor is no known floor" >&2; status=1; continue ;;
  esac
  while IFS= read -r target; do
    checked=$((checked + 1))
    if ! allowed "$floor" "$target"; then
      echo "$file includes from src/$target, above or beside src/$floor" >&2
      status=1
    fi
  done < <(sed -n 's|^#include "\([a-z]*\)/.*"|\1|p' "$file")
  if [ "$floor" = core ] || [ "$floor" = pcbios ] || [ "$floor" = biosboot ]; then
    while IFS= read -r header; do
      checked=$((checked + 1))
      if ! [[ $header =~ $core_std ]]; then
        echo "$file includes <$header>, which src/$floor may not: no OS header, no run-time" >&2
        status=1
      fi
    done < <(sed -n 's|^#include <\([^>]*\)>.*|\1|p' "$file")
  fi
done < <(find "$src" -name '*.h' -o -name '*.cc' -o -name '*.c' -o -name '*.S')
[ $status -eq 0 ] && echo "layering: $checked includes, all downwards; the core's, pcbios's and biosboot's all header-only"
exit $status
