#!/usr/bin/env bash
# Builds the benchmarks in a Release tree, runs them all and prints one table of the figures
# against their targets (bench/targets.txt): medians, wall-clock time with the processor time
# beside it, ratios against a comparison measured in the same run. Also writes the table as
# BUILD_DIR/bench-results/summary.json. A missed target is reported, not an error: the exit
# code is 0 whenever every benchmark ran.
#
#   scripts/bench.sh [BUILD_DIR]        (default build-bench)
#   COMPARE_BUILD=DIR scripts/bench.sh  also start-up and peak memory of the program built in DIR
#                                       (an earlier commit's Release tree), in the same run
#
# The raw output of every benchmark is kept in BUILD_DIR/bench-results/. The machine should be
# otherwise idle: other load shows up in the wall-clock figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
results=$build/bench-results
# The longest any one benchmark program may run (the slowest takes about 2 minutes when idle), and
# the longest all of them may run together, after the build: the run ends within that on any machine.
program_seconds=${BENCH_PROGRAM_SECONDS:-300}
run_seconds=${BENCH_SECONDS:-840}
started=$SECONDS

scripts/setup.sh
echo "== build ($build, Release) ==" >&2
cmake --preset bench -B "$build" >/dev/null
rm -rf "$results"
mkdir -p "$results"
# PulseView, the peer of the start-up with a file (bench/startup_overview.sh), from Debian's
# packages when missing; without it those rows say "not built". The project itself never needs it.
if ! command -v pulseview >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
  timeout 300 $sudo apt-get install -y -q --no-install-recommends pulseview >"$results/pulseview-install.log" 2>&1 ||
    echo "== PulseView could not be installed: its rows say not built ==" >&2
fi
# Every benchmark program; those of parts not in this tree yet are skipped ("not built").
programs=(tavrel tavrel-emulator bare_window_libraries bare_form bare_form_libraries bench_view bench_readback bench_readback_libusb bench_scroll bare_window
  capture_memory startup_probe bench_files bench_overview bench_decode bench_long_capture bench_cli_capture
  bench_compare bench_cli_until make_recording)
known=$(ninja -C "$build" -t targets all 2>/dev/null | sed -n 's/^\([^:]*\): .*/\1/p')
targets=()
for p in "${programs[@]}"; do
  grep -qx -e "$p" -e "bench/$p" -e "emulator/$p" <<<"$known" && targets+=("$p")
done
ninja -C "$build" -j2 "${targets[@]}" >"$results/build.log" || { cat "$results/build.log" >&2; exit 1; }
built=$SECONDS
deadline=$((SECONDS + run_seconds))

# run NAME PROGRAM [ARGS...]: Google Benchmark's CSV goes to results/NAME.csv. A PROGRAM that
# was not built leaves results/NAME.missing. The program may follow a wrapper (xvfb, the emulator).
run() {
  local name=$1 arg
  shift
  for arg in "$@"; do
    case $arg in
      "$build"/*)
        if [ ! -x "$arg" ]; then
          echo "== $name: $arg not built ==" >&2
          touch "$results/$name.missing"
          return 0
        fi ;;
    esac
  done
  # Each program has a bound of its own and the whole run one, so that a run on a loaded machine
  # ends all the same: a program stopped there leaves its rows empty ("nan"), the others still run.
  local rc=0 bound=$program_seconds left=$((deadline - SECONDS))
  [ "$left" -lt "$bound" ] && bound=$left
  if [ "$bound" -le 0 ]; then
    echo "== $name: not run, the run's ${run_seconds} s (BENCH_SECONDS) are over ==" >&2
    echo "$name" >>"$results/stopped.txt"
    return 0
  fi
  echo "== $name ==" >&2
  timeout --kill-after=10 "$bound" "$@" --benchmark_out="$results/$name.csv" --benchmark_out_format=csv \
    >"$results/$name.txt" 2>&1 || rc=$?
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "== $name: stopped after ${bound} s (BENCH_PROGRAM_SECONDS, BENCH_SECONDS) ==" >&2
    echo "$name" >>"$results/stopped.txt"
    rm -f "$results/$name.csv"
  elif [ "$rc" -ne 0 ]; then
    cat "$results/$name.txt" >&2
    echo "$name failed" >&2
    exit 1
  fi
}
# The window benchmarks painting to an X server instead of the offscreen backing store.
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb)

echo "before=$(cut -d' ' -f1-3 /proc/loadavg)" >"$results/loadavg.txt"
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
# Read-backs keep their history here, not in the user's data folder.
export XDG_DATA_HOME="$PWD/$build/bench-data"
run view "$build/bench/bench_view"
run files "$build/bench/bench_files" --benchmark_filter=-BM_ReadBackWindowHistory
# On its own: its counters differ from the other file benchmarks', which one CSV cannot hold.
run files_history "$build/bench/bench_files" --benchmark_filter=BM_ReadBackWindowHistory
run readback "$build/bench/bench_readback"
run scroll "$build/bench/bench_scroll" --benchmark_filter=-BM_ScrollBesideBare
run readback_libusb "$build/emulator/tavrel-emulator" -- "$build/bench/bench_readback_libusb" \
  --benchmark_enable_random_interleaving=true
# The window and the bare windows take turns: the X server's speed drifts within a run.
run scroll_xvfb "${xvfb[@]}" "$build/bench/bench_scroll" --benchmark_filter='BM_(Bare)?(Scroll|Strip)500Painted' \
  --benchmark_enable_random_interleaving=true
# The two side by side on one screen, taking turns every few steps (counters of its own).
run scroll_beside "${xvfb[@]}" "$build/bench/bench_scroll" --benchmark_filter=BM_ScrollBesideBare
run readback_xvfb "${xvfb[@]}" "$build/bench/bench_readback" --benchmark_filter=BM_ReadBackWindow
# Google Benchmark's CSV takes a counter only when the program's first row has it: rows with
# counters of their own run apart.
run overview "${xvfb[@]}" "$build/bench/bench_overview" --benchmark_filter=-BM_Summary_Long
run overview_summary "$build/bench/bench_overview" --benchmark_filter=BM_Summary_Long
run decode "$build/bench/bench_decode" --benchmark_filter=-Long
run decode_long "$build/bench/bench_decode" --benchmark_filter=Long
run long_capture "$build/bench/bench_long_capture"
run cli_capture "$build/emulator/tavrel-emulator" --trigger-delay-ms 0 -- "$build/bench/bench_cli_capture"
run compare "$build/bench/bench_compare"
# Every fifth capture the emulator starts holds the pattern; bench_cli_until checks that it is so.
run cli_until "$build/emulator/tavrel-emulator" --trigger-delay-ms 0 --mark-every 5 -- "$build/bench/bench_cli_until"
# Start-up with a file against PulseView: about a minute when idle, two at most, within the run's bound.
overview_bound=$((deadline - SECONDS < 120 ? deadline - SECONDS : 120))
if [ ! -x "$build/bench/make_recording" ] || [ ! -x "$build/bench/startup_probe" ]; then
  echo "== start-up with a file: not built ==" >&2
  touch "$results/startup_overview.missing" "$results/startup_pulseview.missing"
elif [ "$overview_bound" -le 0 ]; then
  echo "== start-up with a file: not run, the run's ${run_seconds} s (BENCH_SECONDS) are over ==" >&2
  echo startup_overview >>"$results/stopped.txt"
else
  echo "== start-up with a file, against PulseView ==" >&2
  timeout --kill-after=10 "$overview_bound" bench/startup_overview.sh "$build" >"$results/startup_overview.txt" ||
    { echo "== start-up with a file: stopped or failed (exit $?) ==" >&2; echo startup_overview >>"$results/stopped.txt"; }
  if grep -q '^pulseview=missing' "$results/startup_overview.txt"; then
    touch "$results/startup_pulseview.missing"
  else
    grep '^pulseview_' "$results/startup_overview.txt" >"$results/startup_pulseview.txt" || true
  fi
fi
echo "== start-up and memory ==" >&2
timeout --kill-after=10 "$(( deadline - SECONDS > 60 ? deadline - SECONDS : 60 ))" bench/startup_memory.sh "$build" >"$results/startup_memory.txt" ||
  echo "== start-up and memory: stopped or failed (exit $?) ==" >&2
echo "after=$(cut -d' ' -f1-3 /proc/loadavg)" >>"$results/loadavg.txt"
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

echo
echo "Medians. Times are wall clock, processor time of the measuring process in parentheses;"
echo "\"same run\" is the comparison figure measured in the same run. Rows: bench/targets.txt."
bench/summarize.sh "$results"
echo
echo "load average: $(sed -n 's/^before=//p' "$results/loadavg.txt") before, $(sed -n 's/^after=//p' "$results/loadavg.txt") after"
[ -f "$results/stopped.txt" ] && echo "stopped at their bound: $(tr '\n' ' ' <"$results/stopped.txt")"
echo "benchmarks ran for $(((SECONDS - built) / 60)) min $(((SECONDS - built) % 60)) s after a build of $((built - started)) s"
echo "raw output: $results/ (summary.json: every row with its figure, comparison, result and target)"
