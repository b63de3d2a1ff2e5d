#!/usr/bin/env bash
# The folders under src/ are floors: platform, console, probe, namedb, then app with mkdb beside it.
# A file may include only from its own floor or lower ones; app and mkdb never include each other.
# Usage: tests/layering_test.sh SRC_DIR
set -euo pipefail
src=$1
rank() {
  case $1 in
    platform) echo 0 ;; console) echo 1 ;; probe) echo 2 ;; namedb) echo 3 ;; app | mkdb) echo 4 ;;
    *) echo "" ;;
  esac
}
status=0
checked=0
while IFS= read -r file; do
  floor=${file#"$src"/}
  floor=${floor%%/*}
  own=$(rank "$floor")
  if [ -z "$own" ]; then echo "$file: src/$floor is no known floor" >&2; status=1; continue; fi
  while IFS= read -r target; do
    checked=$((checked + 1))
    to=$(rank "$target")
    if [ -z "$to" ] || [ "$to" -gt "$own" ] || { [ "$to" = 4 ] && [ "$target" != "$floor" ]; }; then
      echo "$file includes from src/$target, above or beside src/$floor" >&2
      status=1
    fi
  done < <(sed -n 's|^#include "\([a-z]*\)/.*"|\1|p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cc')
[ $status -eq 0 ] && echo "layering: $checked includes, all downwards"
exit $status
