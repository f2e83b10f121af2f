#!/usr/bin/env bash
# Mutation check: puts one one-line fault at a time into the product (tests/mutants.tsv), builds,
# runs the tests named beside it and reverts the file. A fault that no test notices "survived".
#   scripts/mutants.sh [BUILD_DIR] [ID...]     (default build; every mutant when no ID is given)
# Each row of tests/mutants.tsv, tab-separated: id, file, the ctest -R pattern that should catch it,
# the exact text to replace (it must occur exactly once in the file), its replacement.
# Prints one line per mutant and a total; exits 1 when any survived or could not be applied.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
list=tests/mutants.tsv
[ -f "$build/build.ninja" ] || scripts/build.sh plain >/dev/null
ninja -C "$build" >/dev/null

saved=$(mktemp -d)
current=""
restore() {
  if [ -n "$current" ]; then
    cp "$saved/original" "$current"
    current=""
  fi
}
trap 'restore; ninja -C "$build" >/dev/null 2>&1 || true; rm -rf "$saved"' EXIT
trap 'exit 130' INT TERM

caught=0 survived=0 broken=0 total=0
while IFS=$'\t' read -r id file tests old new; do
  case $id in ''|'#'*) continue ;; esac
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx -- "$id"; then continue; fi
  total=$((total + 1))
  cp "$file" "$saved/original"
  current=$file
  # The replacement is literal text: no pattern characters to escape.
  if ! OLD=$old NEW=$new python3 -c '
import os, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
old, new = (os.environ[k].replace("\\n", "\n") for k in ("OLD", "NEW"))
if text.count(old) != 1:
    sys.exit(f"found {text.count(old)} times")
open(path, "w", encoding="utf-8").write(text.replace(old, new))
' "$file" 2>"$saved/why"; then
    echo "BROKEN   $id: $(cat "$saved/why") in $file"
    broken=$((broken + 1))
    restore
    continue
  fi
  started=$SECONDS
  unset rc
  if ! ninja -C "$build" >"$saved/build.log" 2>&1 </dev/null; then
    echo "BROKEN   $id: does not compile"
    broken=$((broken + 1))
  else
    rc=0
    (cd "$build" && ctest -R "$tests" -j"$(nproc)" --timeout 300 >"$saved/test.log" 2>&1 </dev/null) || rc=$?
  fi
  if [ -z "${rc+x}" ]; then
    :
  elif grep -q "No tests were found" "$saved/test.log"; then
    echo "BROKEN   $id: no test matches '$tests'"
    broken=$((broken + 1))
  elif [ "$rc" -eq 0 ]; then
    echo "SURVIVED $id ($file; tests: $tests; $((SECONDS - started)) s)"
    survived=$((survived + 1))
  else
    echo "caught   $id by $(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*\*\*\*.*/\1/p' "$saved/test.log" | head -3 | tr '\n' ' ')($((SECONDS - started)) s)"
    caught=$((caught + 1))
  fi
  restore
done <"$list"

echo "mutants: $caught caught, $survived survived, $broken not applied, of $total"
[ "$survived" -eq 0 ] && [ "$broken" -eq 0 ]
