#!/usr/bin/env bash
# Another X client destroys the main window (xdotool windowclose): the program must end by
# itself, as if the window had been closed, and close the analyzer on the way out (exit 0 is a
# normal return from main, after the window's FormDestroy). Runs on the X server in DISPLAY
# (ctest starts it under xvfb-run), with the program connected to the emulated analyzer.
#   closed_by_another_client.sh TAVREL_EMULATOR TAVREL
set -euo pipefail
emulator=$1
tavrel=$2
export XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
unset QT_QPA_PLATFORM

"$emulator" -- "$tavrel" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'USB逻辑分析仪' | head -n1)
[ -n "$window" ] || { echo "FAIL: the window did not appear"; kill "$pid"; exit 1; }
# "连接" at client 32,20; without a window manager the window lies at 124,68.
xdotool mousemove 156 88 click 1
sleep 0.5
xdotool windowclose "$window"

for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: the program still runs 10 s after its window was destroyed"
  kill "$pid"
  exit 1
fi
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; exit 1; }
echo "ok: the program ended when its window was destroyed"
