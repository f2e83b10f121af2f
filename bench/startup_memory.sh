#!/usr/bin/env bash
# Start-up time and peak memory of the program on a private Xvfb, each next to a bare Qt 6
# window measured the same way in the same run.
#
#   bench/startup_memory.sh [BUILD_DIR] [RUNS]
#   COMPARE_BUILD=OTHER_BUILD_DIR bench/startup_memory.sh ...   also an earlier build of the program,
#                                                              measured alternately in the same run
#
# BUILD_DIR (default build-bench) must hold tavrel, bench/bare_window, bench/capture_memory and
# bench/startup_probe.
# Prints key=value lines on stdout (medians over RUNS runs, default 11); progress on stderr.
#
# Start-up: time from spawning the program until its window is mapped and shows its first
# painted frame, seen from outside by bench/startup_probe.c. For tavrel the frame
# counts as painted when the waveform of the first redraw is on the screen (the first red and
# blue runs of D1 and the white picture) and the window background beside the picture is
# painted; for the bare window when its background is painted.
# Memory: "Maximum resident set size" from /usr/bin/time -v of bench/capture_memory (the real
# window through a whole capture and a redraw) and of the bare window that ends after its
# first paint. Both are also measured against the bare window with one Chinese caption
# ("caption"): what any window with Chinese text needs before anything of the program's own; and
# against that window with the libraries the program links besides Qt Widgets loaded
# ("libraries": libzip and what it brings, glib, libusb, Qt SVG), so that what they cost and what
# is the program's own are told apart. Last, the floor the window's own controls set: the same
# controls, built by the window's code, in a bare window without the program behind them ("form",
# and "form_libraries" with those libraries loaded).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/private_xvfb.sh
build=${1:-build-bench}
runs=${2:-11}

compare=${COMPARE_BUILD:-}
needed=("$build/tavrel" "$build/bench/bare_window" "$build/bench/capture_memory" "$build/bench/startup_probe")
[ -n "$compare" ] && needed+=("$compare/tavrel" "$compare/bench/capture_memory")
for f in "${needed[@]}"; do
  [ -x "$f" ] || { echo "missing $f: build it first (scripts/bench.sh does)" >&2; exit 2; }
done

probe=$build/bench/startup_probe

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

StartPrivateXvfb "$work"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Window pixels (client coordinates) that only appear once the frame is painted.
# Image1 lies at 88,168; with zoom 5 sample 0 (red) spans x 3..7 and sample 1 (blue) x 8..12
# on D1's baseline y 30. 605,300 is bare window background right of the picture.
background=EFEFEF
tavrel_pixels=(--pixel 93,198,FF0000 --pixel 98,198,0000FF --pixel 338,173,FFFFFF --pixel 605,300,$background)
bare_pixels=(--pixel 605,300,$background)

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }

probe_once() {  # name, then probe arguments
  local name=$1
  shift
  "$probe" "$@" 2>>"$work/probe.err" >>"$work/$name.txt" || {
    echo "start-up probe failed for $name:" >&2
    cat "$work/probe.err" >&2
    exit 1
  }
}

echo "start-up on $DISPLAY: $runs runs each, alternating (after one warm-up run each)" >&2
probe_once warmup "${tavrel_pixels[@]}" -- "$build/tavrel"
probe_once warmup "${bare_pixels[@]}" -- "$build/bench/bare_window"
probe_once warmup "${bare_pixels[@]}" -- "$build/bench/bare_window" --chinese-caption
libraries=$build/bench/bare_window_libraries
names=(tavrel bare caption)
[ -x "$libraries" ] && names+=(libraries) && probe_once warmup "${bare_pixels[@]}" -- "$libraries" --chinese-caption
form=$build/bench/bare_form
form_libraries=$build/bench/bare_form_libraries
[ -x "$form" ] && names+=(form) && probe_once warmup "${bare_pixels[@]}" -- "$form"
[ -x "$form_libraries" ] && names+=(form_libraries) && probe_once warmup "${bare_pixels[@]}" -- "$form_libraries"
[ -n "$compare" ] && names+=(earlier) && probe_once warmup "${tavrel_pixels[@]}" -- "$compare/tavrel"
for _ in $(seq "$runs"); do
  probe_once tavrel "${tavrel_pixels[@]}" -- "$build/tavrel"
  probe_once bare "${bare_pixels[@]}" -- "$build/bench/bare_window"
  probe_once caption "${bare_pixels[@]}" -- "$build/bench/bare_window" --chinese-caption
  [ -x "$libraries" ] && probe_once libraries "${bare_pixels[@]}" -- "$libraries" --chinese-caption
  [ -x "$form" ] && probe_once form "${bare_pixels[@]}" -- "$form"
  [ -x "$form_libraries" ] && probe_once form_libraries "${bare_pixels[@]}" -- "$form_libraries"
  [ -n "$compare" ] && probe_once earlier "${tavrel_pixels[@]}" -- "$compare/tavrel"
done

for name in "${names[@]}"; do
  for key in painted_ms mapped_ms cpu_ms maxrss_kb; do
    echo "startup_${name}_${key}=$(field "$key" <"$work/$name.txt" | median)"
  done
done

rss_once() {  # name, then the command
  local name=$1
  shift
  /usr/bin/time -v "$@" 2>"$work/time.out" >/dev/null || {
    echo "$name failed:" >&2
    cat "$work/time.out" >&2
    exit 1
  }
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.out" >>"$work/rss_$name.txt"
  cp "$work/time.out" "$work/$name.out"
}

echo "peak memory: $runs runs each, alternating" >&2
for _ in $(seq "$runs"); do
  rss_once capture "$build/bench/capture_memory"
  rss_once bare "$build/bench/bare_window" --exit-after-paint
  rss_once caption "$build/bench/bare_window" --exit-after-paint --chinese-caption
  [ -x "$libraries" ] && rss_once libraries "$libraries" --exit-after-paint --chinese-caption
  [ -x "$form" ] && rss_once form "$form" --exit-after-paint
  [ -x "$form_libraries" ] && rss_once form_libraries "$form_libraries" --exit-after-paint
  [ -n "$compare" ] && rss_once earlier "$compare/bench/capture_memory"
done
grep -h '^capture_memory:' "$work/capture.out" >&2 || true
echo "rss_capture_kb=$(median <"$work/rss_capture.txt")"
echo "rss_bare_kb=$(median <"$work/rss_bare.txt")"
echo "rss_caption_kb=$(median <"$work/rss_caption.txt")"
[ -x "$libraries" ] && echo "rss_libraries_kb=$(median <"$work/rss_libraries.txt")"
[ -x "$form" ] && echo "rss_form_kb=$(median <"$work/rss_form.txt")"
[ -x "$form_libraries" ] && echo "rss_form_libraries_kb=$(median <"$work/rss_form_libraries.txt")"
[ -n "$compare" ] && echo "rss_earlier_kb=$(median <"$work/rss_earlier.txt")"
exit 0
