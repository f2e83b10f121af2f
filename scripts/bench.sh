#!/usr/bin/env bash
# Builds the benchmarks in a Release tree, runs them all and prints one table of the figures
# against their targets: medians, wall-clock time with the processor time beside it.
#
#   scripts/bench.sh [BUILD_DIR]        (default build-bench)
#
# The raw output of every benchmark is kept in BUILD_DIR/bench-results/. The machine should be
# otherwise idle: other load shows up in the wall-clock figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
results=$build/bench-results

scripts/setup.sh
echo "== build ($build, Release) ==" >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF >/dev/null
rm -rf "$results"
mkdir -p "$results"
ninja -C "$build" -j2 tavrel tavrel-emulator bench_view bench_readback bench_readback_libusb bench_scroll \
  bare_window capture_memory bench_decode >"$results/build.log" || { cat "$results/build.log" >&2; exit 1; }

run() {  # name, then the command; Google Benchmark writes its CSV to results/name.csv
  local name=$1
  shift
  echo "== $name ==" >&2
  "$@" --benchmark_out="$results/$name.csv" --benchmark_out_format=csv >"$results/$name.txt" 2>&1 || {
    cat "$results/$name.txt" >&2
    echo "$name failed" >&2
    exit 1
  }
}

echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
run view "$build/bench/bench_view"
run readback "$build/bench/bench_readback"
run scroll "$build/bench/bench_scroll"
run readback_libusb "$build/emulator/tavrel-emulator" -- "$build/bench/bench_readback_libusb" \
  --benchmark_enable_random_interleaving=true
# The same window benchmarks painting to an X server instead of the offscreen backing store.
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$@"; }
run scroll_xvfb xvfb "$build/bench/bench_scroll"
run readback_xvfb xvfb "$build/bench/bench_readback" --benchmark_filter=BM_ReadBackWindow
run decode "$build/bench/bench_decode"
echo "== start-up and memory ==" >&2
bench/startup_memory.sh "$build" >"$results/startup_memory.txt"
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

# Median of one benchmark from its CSV, in the given unit: csv, name (without /repeats), column
# (real_time or cpu_time), unit (ns, us, ms, s).
median() {
  awk -F, -v name="$2" -v col="$3" -v unit="$4" '
    BEGIN { scale["ns"] = 1e-9; scale["us"] = 1e-6; scale["ms"] = 1e-3; scale["s"] = 1 }
    $1 ~ ("^\"" name "/repeats:[0-9]+_median\"$") {
      c = col == "cpu_time" ? 4 : 3
      printf "%.4g\n", $c * scale[$5] / scale[unit]
      found = 1
    }
    END { if (!found) print "nan" }' "$results/$1.csv"
}
value() { sed -n "s/^$1=//p" "$results/startup_memory.txt"; }
calc() { awk "BEGIN { printf \"%.4g\", $1 }"; }
# Status of a measured value against "at most" a target.
atmost() { awk -v v="$1" -v t="$2" 'BEGIN { print (v == "nan" ? "no figure" : (v + 0 <= t + 0 ? "met" : "MISSED")) }'; }
atleast() { awk -v v="$1" -v t="$2" 'BEGIN { print (v == "nan" ? "no figure" : (v + 0 >= t + 0 ? "met" : "MISSED")) }'; }

# Figures as "wall (cpu)" in one unit.
both() { echo "$(median "$1" "$2" real_time "$3") ($(median "$1" "$2" cpu_time "$3"))"; }
wall() { median "$1" "$2" real_time "$3"; }

z1=$(wall view BM_ShowData/1 ms)
q1=$(wall view BM_QPainterDrawLine/1 ms)
ratio1=$(calc "$q1 / $z1")
z5=$(wall view BM_ShowData/5 ms)
z10=$(wall view BM_ShowData/10 ms)
sdata=0
sdata_row=
for d in 0 1 2; do
  v=$(wall view BM_SData/data:$d us)
  sdata=$(calc "($v > $sdata) ? $v : $sdata")
  sdata_row="$sdata_row${sdata_row:+ / }$v"
done
scroll=$(wall scroll BM_Scroll500Painted ms)
rb=$(wall readback BM_ReadBackWindow/classic_bar:0 ms)
usb_window=$(wall readback_libusb BM_ReadBackWindow/classic_bar:0 ms)
usb_bare=$(wall readback_libusb BM_BareTransfers ms)
usb_host=$(calc "$usb_window - $usb_bare")
usb_share=$(calc "100 * $usb_host / $usb_window")
usb_host_cpu=$(calc "$(median readback_libusb BM_ReadBackWindow/classic_bar:0 cpu_time ms) - \
$(median readback_libusb BM_BareTransfers cpu_time ms)")
usb_classic=$(wall readback_libusb BM_ReadBackWindow/classic_bar:1 ms)
usb_classic_host_cpu=$(calc "$(median readback_libusb BM_ReadBackWindow/classic_bar:1 cpu_time ms) - \
$(median readback_libusb BM_BareTransfers cpu_time ms)")
start=$(value startup_tavrel_painted_ms)
rss=$(calc "$(value rss_capture_kb) / 1024")

row() { printf '%-56s | %-12s | %-30s | %s\n' "$@"; }
echo
echo "Medians. Times are wall clock, processor time of the measuring process in parentheses."
row "what" "target" "measured" "status"
row "$(printf -- '-%.0s' {1..56})" "------------" "$(printf -- '-%.0s' {1..30})" "------"
row "ShowData, zoom 1, worst case, real picture (ms)" "<= 0.3" "$(both view BM_ShowData/1 ms)" "$(atmost "$z1" 0.3)"
row "  one QPainter call per segment, same run (ms)" "" "$(both view BM_QPainterDrawLine/1 ms)" ""
row "  ShowData faster by" ">= 5x" "${ratio1}x" "$(atleast "$ratio1" 5)"
row "ShowData, zoom 5 (ms)" "<= 0.1" "$(both view BM_ShowData/5 ms)" "$(atmost "$z5" 0.1)"
row "  one QPainter call per segment (ms)" "" "$(both view BM_QPainterDrawLine/5 ms)" ""
row "ShowData, zoom 10 (ms)" "<= 0.1" "$(both view BM_ShowData/10 ms)" "$(atmost "$z10" 0.1)"
row "  one QPainter call per segment (ms)" "" "$(both view BM_QPainterDrawLine/10 ms)" ""
row "scrolling: 500 positions, zoom 1, painted, offscreen (ms)" "<= 1000" "$(both scroll BM_Scroll500Painted ms)" \
  "$(atmost "$scroll" 1000)"
row "  the 500 redraws alone, painted once (ms)" "" "$(both scroll BM_Scroll500RedrawOnly ms)" ""
row "  500 positions painted on Xvfb (ms)" "" "$(both scroll_xvfb BM_Scroll500Painted ms)" ""
row "read-back host cost, in-process analyzer, offscreen (ms)" "<= 10" \
  "$(both readback BM_ReadBackWindow/classic_bar:0 ms)" "$(atmost "$rb" 10)"
row "  progress bar in the classic style (ms)" "" "$(both readback BM_ReadBackWindow/classic_bar:1 ms)" ""
row "  read-back logic without a window (ms)" "" "$(both readback BM_ReadBackLogic ms)" ""
row "  the analyzer model alone, included above (ms)" "" "$(both readback BM_AnalyzerAlone ms)" ""
row "  window on Xvfb (ms)" "" "$(both readback_xvfb BM_ReadBackWindow/classic_bar:0 ms)" ""
row "  window on Xvfb, classic progress bar (ms)" "" "$(both readback_xvfb BM_ReadBackWindow/classic_bar:1 ms)" ""
row "read-back via real libusb under umockdev, 165 (ms)" "report" \
  "$(both readback_libusb BM_ReadBackWindow/classic_bar:0 ms)" ""
row "  the same transfers bare (ms)" "report" "$(both readback_libusb BM_BareTransfers ms)" ""
row "  host's share: wall (processor time)" "report" "$usb_host ms = ${usb_share}% ($usb_host_cpu ms)" ""
row "  classic progress bar: wall, host processor time (ms)" "" "$usb_classic ($usb_classic_host_cpu)" ""
row "SData, 32768 samples: toggling / random / zero (us)" "<= 50" "$sdata_row" "$(atmost "$sdata" 50)"
row "start-up to the first painted window, Xvfb (ms)" "<= 150" \
  "$start ($(value startup_tavrel_cpu_ms))" "$(atmost "$start" 150)"
row "  bare Qt 6 window, same run (ms)" "" \
  "$(value startup_bare_painted_ms) ($(value startup_bare_cpu_ms))" ""
row "peak RSS after a full capture and redraw (MB)" "<= 45" "$rss" "$(atmost "$rss" 45)"
row "  bare Qt 6 window, same run (MB)" "" "$(calc "$(value rss_bare_kb) / 1024")" ""
decode_process=$(wall decode BM_DecodeUart_CoreProcess ms)
decode_sigrok=$(wall decode BM_DecodeUart_SigrokCli ms)
row "UART decode of a full capture, own process (ms)" "<= sigrok-cli" "$decode_process" \
  "$(atmost "$decode_process" "$decode_sigrok")"
row "  sigrok-cli -P uart, same file, same run (ms)" "" "$decode_sigrok" ""
row "  decode core in-process, library started (ms)" "" "$(both decode BM_DecodeUart_Core ms)" ""
echo
echo "raw output: $results/"
