#!/usr/bin/env bash
# `tavrel-cli capture` against the same transfers sent bare (bench/bare_capture), in one run
# under one tavrel-emulator, alternating, each a whole process from spawn to exit. The program's
# own share is the part of tavrel-cli's time that the bare transfers do not account for, in wall
# time and in processor time (user + system).
#
#   bench/cli_capture.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build-bench) must hold tavrel-cli, emulator/tavrel-emulator and
# bench/bare_capture. Prints key=value lines on stdout (medians over RUNS runs, default 21).
set -euo pipefail
build=${1:-build-bench}
runs=${2:-21}
for f in "$build/cli/tavrel-cli" "$build/emulator/tavrel-emulator" "$build/bench/bare_capture"; do
  [ -x "$f" ] || { echo "missing $f: build it first" >&2; exit 2; }
done
build=$(cd "$build" && pwd)
work=$(mktemp -d)
# The file goes to memory: the program is measured, not the disk's flush of the atomic write.
files=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$files"' EXIT

# Inside the emulator: alternate the two; per run one line of wall and processor milliseconds
# (user + system) of tavrel-cli, then the same of the bare transfers.
cat > "$work/inner.sh" <<INNER
#!/usr/bin/env bash
set -e
ns() { date +%s%N; }
# Processor time of the subshell's children, user + system, in seconds (bash's times: ms resolution).
cpu() { ( "\$@" > /dev/null; times ) | tail -1 | sed 's/[ms]/ /g' | awk '{ print \$1 * 60 + \$2 + \$3 * 60 + \$4 }'; }
for i in \$(seq $runs); do
  t0=\$(ns)
  c1=\$(cpu "$build/cli/tavrel-cli" --quiet capture --frequency 6MHz -o "$files/capture.sr")
  t1=\$(ns)
  c2=\$(cpu "$build/bench/bare_capture")
  t2=\$(ns)
  echo "\$(( (t1 - t0) / 1000 ))e-6 \$c1 \$(( (t2 - t1) / 1000 ))e-6 \$c2"
done
INNER
chmod +x "$work/inner.sh"
"$build/emulator/tavrel-emulator" --trigger-delay-ms 0 -- "$work/inner.sh" > "$work/times" 2> "$work/emulator.log" \
  || { cat "$work/emulator.log" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$1" '{ print $c * 1000 }' "$work/times" | median; }
share() { awk -v c="$1" -v b="$2" 'BEGIN { printf "%.1f", 100 * (c - b) / c }'; }
cli_wall=$(column 1)
bare_wall=$(column 3)
cli_cpu=$(column 2)
bare_cpu=$(column 4)
echo "runs=$runs"
echo "cli_capture_wall_ms=$cli_wall"
echo "bare_transfers_wall_ms=$bare_wall"
echo "cli_own_share_wall_percent=$(share "$cli_wall" "$bare_wall")"
echo "cli_capture_cpu_ms=$cli_cpu"
echo "bare_transfers_cpu_ms=$bare_cpu"
echo "cli_own_share_cpu_percent=$(share "$cli_cpu" "$bare_cpu")"
echo "load_average=$(cut -d' ' -f1 /proc/loadavg)"
