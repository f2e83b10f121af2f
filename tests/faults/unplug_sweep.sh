#!/usr/bin/env bash
# The analyzer is pulled out at each of the 165 requests of a read-back in turn (164 chunks,
# then REQ_READ_DONE), one emulator run each. Every run must end with the chunks before the
# unplug in SampleBuffer, the earlier content behind it, nothing sent after the failed request,
# the operator told of the missing chunks and of the disconnection, and a status report that
# says the analyzer does not answer.
#   unplug_sweep.sh EMULATOR DRIVER [FIRST LAST]   (read-back requests FIRST..LAST, default 0..164)
set -uo pipefail
emulator=$1
driver=$2
first=${3:-0}
last=${4:-164}
run_fault=$(dirname "$0")/run_fault.sh

# Requests before the read-back: the time base, REQ_START and one status poll.
readback_at=3
chunks=164
started=$(date +%s.%N)
failed=0
worst_ms=0
worst_at=-
for ((i = first; i <= last; i++)); do
  expect="log:setting,box:ok,log:idle"
  [ "$i" -lt "$chunks" ] && expect+=",log:incomplete=$((chunks - i))"
  expect+=",log:disconnected,box:busy"
  out=$("$run_fault" "$emulator" "$driver" --trigger-delay-ms 0 --unplug-at $((readback_at + i)) -- \
        --settle-ms 40 --steps connect,timebase,start,idle,readback,status --readback-at "$readback_at" \
        --expect "$expect" --expect-failed 1 2>&1)
  rc=$?
  hold=$(sed -n 's/^worst hold: \([0-9.]*\) ms.*/\1/p' <<<"$out")
  if [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
    echo "--- unplugged at read-back request $i: FAILED (exit $rc)"
    echo "$out"
  fi
  if [ -n "$hold" ] && awk -v a="$hold" -v b="$worst_ms" 'BEGIN { exit !(a > b) }'; then
    worst_ms=$hold
    worst_at=$i
  fi
done
elapsed=$(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
echo "unplugged at read-back requests $first..$last: $((last - first + 1)) runs, $failed failed, ${elapsed} s;" \
     "worst hold of the window ${worst_ms} ms (unplug at read-back request $worst_at)"
[ "$failed" -eq 0 ]
