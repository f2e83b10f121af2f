#!/usr/bin/env bash
# capture --until while the analyzer is pulled out, at points through the first captures: the
# time base, the start, a status poll, the read-back's chunks, the next capture. Each run ends at
# once with exit 2 and one line that says so, and writes no capture that lacks the pattern.
#   until_unplugged.sh EMULATOR CLI
set -uo pipefail
emulator=$1
cli=$2
source "$(dirname "$0")/../support/script_checks.sh"
cd "$work"

# Requests: 0 the time base, 1 REQ_START, then status polls, the 164 chunks and REQ_READ_DONE;
# the second capture starts some 170 requests in.
for at in 0 1 2 4 8 60 169 172 175 200 330; do
  rm -f none.sr
  started=$SECONDS
  timeout 30 "$emulator" --unplug-at "$at" -- "$cli" capture --frequency 1.5MHz --until D6=fall,D7=0 -o none.sr \
    > out.txt 2> err.all
  rc=$?
  grep -v '^tavrel-emulator: ' err.all > err.txt
  echo "--- unplugged at request $at: exit $rc in $((SECONDS - started)) s"
  sed 's/^/    /' err.txt
  [ "$rc" -eq 2 ] || fail "unplugged at $at: exit $rc, expected 2"
  grep -q 'disconnected\|no analyzer' err.txt || fail "unplugged at $at: no line says the analyzer is gone"
  grep -v '^tavrel-cli: ' err.txt | grep -q . && fail "unplugged at $at: stray output on stderr"
  [ -e none.sr ] && fail "unplugged at $at: a capture without the pattern was written"
done
finish
