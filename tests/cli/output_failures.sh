#!/usr/bin/env bash
# tavrel-cli when its output cannot be written: a full standard output is said in one line and
# fails. Every run is bounded by `timeout`: a hang fails.
#   output_failures.sh CLI
set -uo pipefail
cli=$1
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_checks.sh"
cd "$work"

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

# --- a save cut short leaves no hidden file ---
# Ten million samples at 1 MHz: a CSV of some 140 MB, written for seconds.
{
  printf '$timescale 1 us $end\n$scope module top $end\n$var wire 1 ! D1 $end\n$upscope $end\n$enddefinitions $end\n#0\n0!\n#1\n1!\n'
  for i in $(seq 1 200); do printf '#%d\n%d!\n' $((1 + i * 50000)) $((i % 2)); done
  echo "#10000002"
} > long.vcd
"$cli" convert long.vcd -o long.sr || fail "convert long.vcd: exit $?"

leftovers() { find . -maxdepth 2 -name ".$1.*" | grep -q .; }

# convert into NAME, killed by SIGNAL once its hidden file holds a megabyte: the exit code, and
# neither the file nor its hidden file.
cut_short() {
  local signal=$1 want=$2 name=$3
  "$cli" convert long.sr -o "$name" 2> cut.err &
  local pid=$!
  for _ in $(seq 200); do
    [ -n "$(find . -maxdepth 1 -name ".$name.*" -size +1000k)" ] && break
    sleep 0.05
  done
  kill "-$signal" "$pid"
  wait "$pid"
  local rc=$?
  echo "--- convert cut by SIG$signal: exit $rc"
  [ "$rc" -eq "$want" ] || fail "SIG$signal: exit $rc, expected $want"
  leftovers "$name" && fail "SIG$signal: the hidden file was left: $(ls -a)"
  [ -e "$name" ] && fail "SIG$signal: $name was written"
}
cut_short INT 130 int.csv
cut_short TERM 143 term.csv
cut_short HUP 129 hup.csv

# A file-size limit: the write fails with EFBIG, said in one line; nothing is left.
(ulimit -f 1000; timeout 60 "$cli" convert long.sr -o limited.csv 2> limit.err)
rc=$?
echo "--- ulimit -f 1000: exit $rc"
sed 's/^/    /' limit.err
[ "$rc" -eq 1 ] || fail "ulimit -f: exit $rc, expected 1"
grep -qx "tavrel-cli: cannot write limited.csv: cannot write: File too large" limit.err || fail "ulimit -f: $(cat limit.err)"
leftovers limited.csv && fail "ulimit -f: the hidden file was left"

# A crash (SIGKILL) leaves the hidden file; the next save to the folder removes it once it lies
# untouched.
"$cli" convert long.sr -o crash.csv 2> /dev/null &
pid=$!
for _ in $(seq 200); do [ -n "$(find . -maxdepth 1 -name '.crash.csv.*' -size +1000k)" ] && break; sleep 0.05; done
kill -KILL "$pid"
wait "$pid"
leftovers crash.csv || fail "SIGKILL: no hidden file to remove (the test did not cut the save)"
find . -maxdepth 1 -name '.crash.csv.*' -exec touch -d '2 minutes ago' {} +
"$cli" convert ok.sr -o crash.csv || fail "save after a crash: exit $?"
leftovers crash.csv && fail "save after a crash: the crashed save's hidden file is still there"

# --- a sticky folder (as /tmp) where the file belongs to another user: refused before any work,
# as the rename at the end would be; the user's own file there is written ---
nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null && $nobody test -x "$cli"; then
  chmod 755 .
  chmod 644 ok.sr
  mkdir sticky && chmod 1777 sticky
  echo theirs > sticky/theirs.csv
  $nobody "$cli" convert ok.sr -o sticky/theirs.csv 2> sticky.err
  rc=$?
  echo "--- sticky folder: exit $rc"
  sed 's/^/    /' sticky.err
  [ "$rc" -eq 1 ] || fail "sticky folder: exit $rc, expected 1"
  grep -qx "tavrel-cli: cannot write sticky/theirs.csv: it belongs to another user, and the folder sticky (sticky, as /tmp is) lets only its owner replace it" sticky.err \
    || fail "sticky folder: not refused by the check: $(cat sticky.err)"
  [ "$(cat sticky/theirs.csv)" = theirs ] || fail "sticky folder: the other user's file changed"
  $nobody "$cli" convert ok.sr -o sticky/mine.csv || fail "sticky folder: the user's own file: exit $?"
  leftovers theirs.csv && fail "sticky folder: a hidden file was left"
else
  echo "--- sticky folder: skipped (needs root, setpriv and a build that user nobody may run)"
fi

finish
