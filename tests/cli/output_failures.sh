#!/usr/bin/env bash
# tavrel-cli when its output cannot be written: a full standard output is said in one line and
# fails. Every run is bounded by `timeout`: a hang fails.
#   output_failures.sh CLI
set -uo pipefail
cli=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-cli-output.XXXXXX")
trap 'chmod -R u+w "$work" 2> /dev/null; rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A small capture file, written by hand as another tool would.
printf '$timescale 1 us $end\n$scope module top $end\n$var wire 1 ! D1 $end\n$upscope $end\n$enddefinitions $end\n#0\n0!\n#10\n1!\n#20\n' > ok.vcd
"$cli" convert ok.vcd -o ok.sr || fail "convert ok.vcd: exit $?"

# --- standard output on a full disk: one line, exit 1 ---
full_stdout() {
  local name=$1
  shift
  timeout 60 "$cli" "$@" > /dev/full 2> full.err
  local rc=$?
  echo "--- $name > /dev/full: exit $rc"
  sed 's/^/    /' full.err
  [ "$rc" -eq 1 ] || fail "$name > /dev/full: exit $rc, expected 1"
  [ "$(cat full.err)" = "tavrel-cli: write error: No space left on device" ] || fail "$name > /dev/full: $(cat full.err)"
}
full_stdout info info ok.sr
full_stdout info_json info --json ok.sr
full_stdout help --help
full_stdout convert_to_stdout convert ok.sr -o - --format csv
full_stdout decode_list decode --list

exit $((failures > 0))
