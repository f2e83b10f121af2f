#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb: the program on the emulated analyzer after
# "连接", "开始采样", "状态回报", "回传数据", "刷新" and a marker click.
#   scripts/screenshot.sh OUT.png [SCALE]     (SCALE is QT_SCALE_FACTOR, 1 or 2)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1
scale=${2:-1}
command -v xdotool >/dev/null && command -v import >/dev/null || {
  apt-get install -y -q --no-install-recommends xdotool imagemagick >/dev/null
}
scripts/build.sh plain tavrel tavrel-emulator >/dev/null

export DISPLAY=:97
Xvfb :97 -screen 0 1400x1200x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
QT_SCALE_FACTOR=$scale build/emulator/tavrel-emulator --trigger-delay-ms 10 -- build/tavrel >/dev/null 2>&1 &
app=$!
sleep 2

# Without a window manager the client area lies at the window's place, in device pixels.
ox=$((124 * scale)); oy=$((68 * scale))
click() { xdotool mousemove $((ox + $1 * scale)) $((oy + $2 * scale)) click 1; sleep 0.4; }
click 32 20                    # 连接
click 312 20                   # 开始采样
sleep 0.5
click 312 52                   # 状态回报
click 384 20                   # 回传数据
sleep 0.5
click 48 124                   # 刷新
click $((88 + 3 + 5 * 37)) 250 # marker on sample 37
sleep 0.5
import -window root -crop $((622 * scale))x$((490 * scale))+$ox+$oy "$out"
kill $app
