#!/usr/bin/env bash
# The real program on the X server in DISPLAY (ctest starts it under xvfb-run), connected to
# the emulated analyzer. One check per run:
#   icon                      the window carries the program's icon (_NET_WM_ICON) in its sizes
#   closed-by-another-client  another client destroys the window (xdotool windowclose): the
#                             program ends by itself, as if the window had been closed, closing
#                             the analyzer on the way out (exit 0 is a normal return from main,
#                             after the window's FormDestroy)
#   opens-file                `tavrel FILE` opens the file once the window shows: a file that
#                             cannot be read is said in the error box, a good one opens silently
#   program_on_x_server.sh CHECK TAVREL_EMULATOR TAVREL [ICON_SIZES...]
set -euo pipefail
check=$1
emulator=$2
tavrel=$3
shift 3
export XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
unset QT_QPA_PLATFORM

if [ "$check" = opens-file ]; then
  files=$(mktemp -d)
  trap 'rm -rf "$XDG_RUNTIME_DIR" "$files"' EXIT
  # A good file: a VCD of two named channels; a missing one.
  printf '$timescale 1 us $end\n$scope module top $end\n$var wire 1 ! SCL $end\n$var wire 1 " SDA $end\n$upscope $end\n$enddefinitions $end\n#0\n0!\n1"\n#5\n1!\n#10\n' >"$files/good.vcd"
  for name in good.vcd missing.sr; do
    "$emulator" -- "$tavrel" "$files/$name" &
    pid=$!
    timeout 20 xdotool search --sync --onlyvisible --name 'USB逻辑分析仪' >/dev/null || { echo "FAIL: no window for $name"; kill "$pid"; exit 1; }
    box=$(timeout 5 xdotool search --sync --onlyvisible --name '^错误$' 2>/dev/null | head -n1 || true)
    kill "$pid"; wait "$pid" 2>/dev/null || true
    if [ "$name" = good.vcd ] && [ -n "$box" ]; then echo "FAIL: an error box for a good file"; exit 1; fi
    if [ "$name" = missing.sr ] && [ -z "$box" ]; then echo "FAIL: no error box for a missing file"; exit 1; fi
  done
  echo "ok: a file named on the command line is opened"
  exit 0
fi

"$emulator" -- "$tavrel" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'USB逻辑分析仪' | head -n1)
[ -n "$window" ] || { echo "FAIL: the window did not appear"; kill "$pid"; exit 1; }
if [ "$check" = icon ]; then
  # The icon comes just after the window's first frame.
  for _ in $(seq 50); do
    icons=$(xprop -id "$window" -len 100000000 _NET_WM_ICON)
    grep -q "Icon (" <<<"$icons" && break
    sleep 0.1
  done
  kill "$pid"
  wait "$pid" || true
  for size in "$@"; do
    grep -q "Icon ($size x $size)" <<<"$icons" || { echo "FAIL: no ${size}x${size} image in _NET_WM_ICON"; exit 1; }
  done
  echo "ok: _NET_WM_ICON holds ${*/%/px}"
  exit 0
fi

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
