#!/usr/bin/env bash
# Memory check with valgrind memcheck: the real window (offscreen) making a capture from the
# emulated analyzer through the real libusb, and the fault driver with the analyzer misbehaving.
# Every program runs inside tavrel-emulator (valgrind under the umockdev preload); any memory
# error or leak (definite or possible) fails. Suppressions, each explained: tests/valgrind.supp.
#   scripts/memcheck.sh [BUILD_DIR]      (default: build; configured there if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
supp=$PWD/tests/valgrind.supp

command -v valgrind >/dev/null || { echo "memcheck: valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }
[ -f "$build/build.ninja" ] || cmake --preset plain -B "$build" >/dev/null
targets=(tavrel-emulator fault_driver window_capture)
# The end-to-end scenarios (tests/e2e) too, where the build has them.
ninja -C "$build" -t query e2e_tests >/dev/null 2>&1 && targets+=(e2e_tests)
ninja -C "$build" "${targets[@]}" >/dev/null

emulator=$build/emulator/tavrel-emulator
driver=$build/tests/faults/fault_driver
window=$build/tests/faults/window_capture
valgrind=(valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,possible
          --show-leak-kinds=definite,possible --num-callers=40 --gen-suppressions=all --suppressions="$supp")
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

failed=0
runs=0
started=$SECONDS
# run NAME EMULATOR_OPTIONS... -- PROGRAM [ARGS...]; "{log}" in either part is the request log.
run() {
  local name=$1 requests=$logs/$1.requests out=$logs/$1.out
  shift
  local args=() a
  for a in "$@"; do args+=("${a//\{log\}/$requests}"); done
  local t0=$SECONDS rc=0
  : >"$requests"
  local split
  for split in "${!args[@]}"; do [ "${args[$split]}" = "--" ] && break; done
  QT_QPA_PLATFORM=offscreen "$emulator" "${args[@]:0:$split}" -- "${valgrind[@]}" "${args[@]:$((split + 1))}" \
    >"$out" 2>&1 || rc=$?
  runs=$((runs + 1))
  local summary
  summary=$(sed -n 's/^==[0-9]*== ERROR SUMMARY: //p' "$out" | tail -n 1)
  if [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
    echo "--- $name: FAILED (exit $rc: 99 = valgrind found errors), $((SECONDS - t0)) s"
    cat "$out"
  else
    echo "$name: ok, $((SECONDS - t0)) s (${summary:-no summary})"
  fi
}

# The window, offscreen: connect, 0.66 us, start, status, read-back, redraw, marker, zoom, scroll, filter.
run window_capture -- "$window"
# The fault driver: a whole session, then the failure paths of every command.
run driver_no_fault --request-log {log} -- "$driver" --request-log {log} \
  --steps connect,timebase,start,idle,readback,status,memtest,redraw --expect-failed 0
run driver_chunks_mixed --request-log {log} --timeout-delay-ms 200 --script 3:200,0,57,-110,-32,-19,199,1 -- \
  "$driver" --request-log {log} --steps connect,timebase,start,idle,readback,readback,redraw --expect-failed 3
run driver_unplugged --request-log {log} --unplug-at 0 -- "$driver" --request-log {log} \
  --steps connect,timebase,start,readback,status,memtest,redraw
run driver_no_analyzer --request-log {log} --no-analyzer -- "$driver" --request-log {log} \
  --steps connect,timebase,start,readback,status,memtest,redraw --expect-failed 0
run driver_status_code --request-log {log} --reply 0:FF00000000 -- "$driver" --request-log {log} --steps connect,status

# The end-to-end scenarios, with the emulator options tests/e2e/CMakeLists.txt gives them.
e2e=$build/tests/e2e/e2e_tests
if [ -x "$e2e" ]; then
  export LC_ALL=C.UTF-8
  run e2e_capture_road --request-log {log} --trigger-delay-ms 500 -- \
    "$e2e" --gtest_filter=CaptureRoad.OneCaptureFromConnectToFilteredView {log}
  run e2e_unplug_during_read_back --request-log {log} --unplug-at 248 -- \
    "$e2e" --gtest_filter=FaultRuns.UnplugInTheMiddleOfAReadBack {log}
  run e2e_no_analyzer --request-log {log} --no-analyzer -- "$e2e" --gtest_filter=FaultRuns.NoAnalyzerOnTheBus {log}
fi

echo "memcheck: $runs runs, $failed failed, $((SECONDS - started)) s"
[ "$failed" -eq 0 ]
