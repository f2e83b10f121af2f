#!/usr/bin/env bash
# Start-up with a file to the first stable picture of the whole recording, against PulseView on the
# same files in the same run, on a private Xvfb (1280x1024).
#
#   bench/startup_overview.sh [BUILD_DIR] [RUNS_2M] [RUNS_50M]
#
# BUILD_DIR (default build-bench) must hold tavrel, bench/startup_probe and bench/make_recording.
# Two sigrok sessions of busy lines (UART, I2C, PWM, a clock; 1 MHz, 8 channels) are written by
# the program's own storage code: 2 million and 50 million samples. Each program opens each
# file, taking turns, RUNS_2M (default 5) and RUNS_50M (default 3) times after one warm-up:
#   tavrel FILE.sr           watched: its overview window ("全局视图"), which a long file opens
#                            beside the main window zoomed to fit
#   pulseview -D -i FILE.sr  watched: its main window (-D: no scan for devices, which this
#                            run has none of and tavrel does not do either)
# The figure is the time from spawn to the last change of that window's picture before it stayed
# the same for 1.5 s (bench/startup_probe --stable). Every run starts with empty settings (its own
# HOME and XDG folders): neither program finds what an earlier run left.
# Prints key=value lines on stdout (medians): tavrel_2m_stable_ms, pulseview_2m_stable_ms, ... with
# _cpu_ms and _maxrss_kb (up to the end of the settle interval) beside them. Without PulseView (or
# with PULSEVIEW set empty), or where it cannot run here, its keys are left out and
# "pulseview=missing" is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/private_xvfb.sh
build=${1:-build-bench}
runs_2m=${2:-5}
runs_50m=${3:-3}
settle_ms=1500
timeout_ms=60000

for f in "$build/tavrel" "$build/bench/startup_probe" "$build/bench/make_recording"; do
  [ -x "$f" ] || { echo "missing $f: build it first (scripts/bench.sh does)" >&2; exit 2; }
done
probe=$build/bench/startup_probe
pulseview=${PULSEVIEW-$(command -v pulseview || true)}

work=$(mktemp -d)
# The files in memory where there is some: the programs are measured, not the disk.
files=$(mktemp -d /dev/shm/tavrel-bench-overview-XXXXXX 2>/dev/null || mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work" "$files"
}
trap cleanup EXIT

echo "writing the recordings" >&2
"$build/bench/make_recording" 2000000 1 "$files/busy-2m.sr" | sed 's/^/2m_/' >&2
"$build/bench/make_recording" 50000000 1 "$files/busy-50m.sr" | sed 's/^/50m_/' >&2

StartPrivateXvfb "$work"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }

# One run with empty settings; a failure is said and leaves the run out, it does not end the script.
once() {  # name (program_size), then the probe's arguments
  local name=$1 home=$work/home
  shift
  rm -rf "$home"
  mkdir -p "$home/config" "$home/data" "$home/cache"
  mkdir -m 700 "$home/runtime"
  if HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime "$probe" --stable "$settle_ms" --timeout "$timeout_ms" "$@" \
    >>"$work/$name.txt" 2>>"$work/probe.err"; then
    return 0
  fi
  echo "start-up probe failed for $name:" >&2
  tail -n 5 "$work/probe.err" >&2
  return 1
}
tavrel_run() { once "tavrel_$1" --title 全局视图 -- "$build/tavrel" "$files/busy-$1.sr"; }
pulseview_run() { once "pulseview_$1" -- "$pulseview" -D -i "$files/busy-$1.sr"; }

# PulseView counts only where it runs: one warm-up that fails leaves it out.
if [ -n "$pulseview" ] && ! pulseview_run 2m; then
  echo "PulseView does not run here: its rows are left out" >&2
  pulseview=
fi
rm -f "$work/pulseview_2m.txt"
[ -n "$pulseview" ] || echo "pulseview=missing"

for size in 2m 50m; do
  runs=$runs_2m
  [ "$size" = 50m ] && runs=$runs_50m
  echo "$size: $runs runs each, taking turns (after one warm-up each)" >&2
  tavrel_run "$size" || true
  [ -n "$pulseview" ] && { pulseview_run "$size" || true; }
  rm -f "$work/tavrel_$size.txt" "$work/pulseview_$size.txt"
  for i in $(seq "$runs"); do
    # The order swaps every run: neither always starts on the caches the other left.
    if [ $((i % 2)) -eq 1 ] || [ -z "$pulseview" ]; then
      tavrel_run "$size" || true
      [ -n "$pulseview" ] && { pulseview_run "$size" || true; }
    else
      pulseview_run "$size" || true
      tavrel_run "$size" || true
    fi
  done
  programs=(tavrel)
  [ -n "$pulseview" ] && programs+=(pulseview)
  for p in "${programs[@]}"; do
    [ -f "$work/${p}_$size.txt" ] || continue
    for key in stable_ms mapped_ms cpu_ms maxrss_kb changes; do
      echo "${p}_${size}_${key}=$(field "$key" <"$work/${p}_$size.txt" | median)"
    done
  done
done
exit 0
