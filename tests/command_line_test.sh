#!/usr/bin/env bash
# The window program's command line and start without a display: each row is the arguments and
# the environment, the exit code, and what must be on stdout and stderr (one line for errors).
#   tests/command_line_test.sh TAVREL VERSION
set -uo pipefail
tavrel=$1
version=$2
fail=0
# row NAME EXIT STDOUT_PATTERN (- for empty) STDERR_PATTERN -- ENV... -- ARGS...
row() {
  local name=$1 want=$2 outpat=$3 errpat=$4
  shift 5
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  local out err rc
  out=$(mktemp) err=$(mktemp)
  timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${envs[@]}" "$tavrel" "$@" >"$out" 2>"$err"
  rc=$?
  local why=
  [ "$rc" -eq "$want" ] || why="exit $rc, expected $want"
  if [ "$outpat" = - ]; then
    [ ! -s "$out" ] || why="$why; stdout is not empty"
  else
    grep -qE "$outpat" "$out" || why="$why; stdout does not match /$outpat/"
  fi
  if [ -n "$errpat" ]; then
    grep -qE "$errpat" "$err" || why="$why; stderr does not match /$errpat/"
    [ "$(wc -l <"$err")" -eq 1 ] || why="$why; stderr is not one line"
  fi
  if [ -n "$why" ]; then
    echo "FAIL $name: ${why#; }"; echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"
    fail=1
  else
    echo "ok   $name"
  fi
  rm -f "$out" "$err"
}

row version 0 "^tavrel $version\$" "" -- -- --version
row help 0 "^Usage: tavrel \[--help \| --version\]" "" -- -- --help
row unknown_argument 1 - "^tavrel: unknown argument '--bogus'" -- -- --bogus
row help_keeps 0 "tavrel/captures/" "" -- -- --help
row help_file 0 "tavrel \[--\] \[FILE.sr \| FILE.vcd\]" "" -- -- --help
# A capture file is taken (here the window then finds no display); anything else is refused.
row file_sr 1 - "^tavrel: no display" -- -- capture.sr
row file_vcd 1 - "^tavrel: no display" -- -- "bus dump.VCD"
row two_files 1 - "^tavrel: one capture file at a time \('b.sr' is a second one\)" -- -- a.sr b.sr
row not_a_capture 1 - "^tavrel: cannot open 'notes.txt'" -- -- notes.txt
row help_with_more 1 - "^tavrel: --help takes no further arguments" -- -- --help --version
row qt_option_refused 1 - "^tavrel: unknown argument '-platform'" -- -- -platform offscreen
row no_display 1 - "^tavrel: no display" -- --
row no_display_xcb 1 - "^tavrel: no display" -- QT_QPA_PLATFORM=xcb --
# A display that is named but cannot be opened: Qt's abort becomes one line.
row display_unreachable 1 - "^tavrel: cannot open the display :64999\$" -- DISPLAY=:64999 --
row wayland_unreachable 1 - "^tavrel: cannot open the display" -- QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=tavrel-none --
# Arguments and DISPLAY as typed never reach the terminal as control sequences.
row escapes_in_argument 1 - "^tavrel: unknown argument '-x\\\\x1b\\[31m\\\\x0d\\\\x07'" -- -- $'-x\e[31m\r\a'
row escapes_in_display 1 - "^tavrel: cannot open the display \\\\x1b\\[31m:64999\$" -- $'DISPLAY=\e[31m:64999' --

# SIGTERM, SIGINT and SIGHUP reach the window's handler, which removes a save's hidden file before
# the program ends as the signal ends it; SIGXFSZ is ignored, so that a save past a file-size
# limit fails in a box instead of killing the window.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$(mktemp -d)" "$tavrel" > /dev/null 2>&1 &
pid=$!
# Until SIGTERM is caught: a sanitizer build catches signals of its own from the start.
caught=0
for _ in $(seq 100); do
  caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2> /dev/null)
  (( 0x${caught:-0} & (1 << 14) )) && break
  sleep 0.1
done
ignored=$(awk '/^SigIgn:/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid"
rc=$?
why=
for signal in 1 2 15; do (( 0x$caught & (1 << (signal - 1)) )) || why="$why; signal $signal not caught"; done
(( 0x$ignored & (1 << 24) )) || why="$why; SIGXFSZ not ignored"
[ "$rc" -eq 143 ] || why="$why; SIGTERM: exit $rc, expected 143"
if [ -n "$why" ]; then echo "FAIL window_signals: ${why#; }"; fail=1; else echo "ok   window_signals"; fi
exit $fail
