#!/usr/bin/env bash
# capture --until and --count through the real libusb against the emulated analyzer, whose every
# n-th capture carries a mark (tavrel-emulator --mark-every): the search, its bounds, Ctrl-C, the
# analyzer pulled out on the way, and a numbered series. Every run is bounded by `timeout`.
#   capture_repeats.sh EMULATOR CLI
set -uo pipefail
emulator=$1
cli=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/emulated_cli_run.sh"
cd "$work"
mark=D6=fall,D7=0

# The patterns are looked for in what the command prints and says; each run starts without files.
run_pattern_in="out.txt err.txt"
before_run() { rm -f ./*.sr; }
starts() { grep -c '^C0 01 ' requests.log; }

# --- the third capture holds the mark: it is the one written; the setting is sent once ---
run until_found 60 0 "the pattern holds at sample 1000 of capture 3" --mark-every 3 -- \
  capture --frequency 1.5MHz --until "$mark" -o found.sr
grep -q "3 captures taken in .* s; the analyzer was blind for .* s of them" err.txt || fail "until_found: the blind time"
[ "$(starts)" -eq 3 ] || fail "until_found: $(starts) captures started, expected 3"
[ "$(grep -c '^C0 04 ' requests.log)" -eq 1 ] || fail "until_found: the time base was not set once"
[ -s found.sr ] || fail "until_found: no file"
"$cli" info found.sr | grep -qx 'pattern holds at sample: 1000' || fail "until_found: info does not show the match"
"$cli" info --json found.sr | grep -q '"pattern_match_sample":1000}' || fail "until_found: info --json"

# --- bounds: nothing matches; --tries and --timeout end it with exit 6, nothing written ---
run until_tries 60 6 "no capture held the pattern in 2 captures (--tries)" -- \
  capture --frequency 1.5MHz --until "$mark" --tries 2 -o none.sr
[ "$(starts)" -eq 2 ] || fail "until_tries: $(starts) captures started"
[ -e none.sr ] && fail "until_tries: a capture without the pattern was written"
run until_keep_last 60 6 "writing the last whole capture" -- \
  capture --frequency 1.5MHz --until "$mark" --tries 2 --keep-last -o last.sr
[ -s last.sr ] || fail "until_keep_last: the last capture was not written"
run until_timeout 30 6 "no capture held the pattern within --timeout 0.5 s" -- \
  capture --frequency 1.5MHz --until "$mark" --timeout 0.5 -o none.sr
run until_bad_pattern 10 1 "--until: the pattern names a channel the capture does not have: 'D9'" -- \
  capture --frequency 1.5MHz --until D9=1 -o none.sr
[ -s requests.log ] && fail "until_bad_pattern: the analyzer was asked before the pattern was checked"

# --- the analyzer pulled out during the second capture: exit 2, one line, no wait ---
run until_unplugged 30 2 "disconnected" --unplug-at 250 -- \
  capture --frequency 1.5MHz --until "$mark" -o gone.sr
[ -e gone.sr ] && fail "until_unplugged: a capture without the pattern was written"

# --- Ctrl-C after the first capture: 130, and --keep-last writes the last whole one ---
: > requests.log
after_second_start='for i in $(seq 100); do [ "$(grep -c "^C0 01 " requests.log)" -ge 2 ] && break; sleep 0.1; done;'
timeout 30 "$emulator" --request-log requests.log --trigger-delay-ms 2000 -- sh -c \
  "\"$cli\" capture --frequency 1.5MHz --until $mark --keep-last -o kept.sr & $after_second_start kill -INT \$!; wait \$!; echo \$? > int.rc" \
  > /dev/null 2> int.all
echo "--- until_ctrl_c: exit $(cat int.rc)"
grep -v '^tavrel-emulator: ' int.all | sed 's/^/    /'
[ "$(cat int.rc)" = 130 ] || fail "until_ctrl_c: exit $(cat int.rc), expected 130"
[ -s kept.sr ] || fail "until_ctrl_c: --keep-last did not write the last capture"

# --- a numbered series ---
run series 60 0 "into run-003.sr" -- capture --frequency 1.5MHz --count 3 -o 'run-%03d.sr'
for n in 001 002 003; do [ -s "run-$n.sr" ] || fail "series: run-$n.sr missing"; done
[ -e run-004.sr ] && fail "series: one capture too many"
# --interval spaces the starts: three captures 0.4 s apart take at least 0.8 s.
started=$(date +%s%N)
run series_interval 60 0 "into run-3.sr" -- capture --frequency 1.5MHz --count 3 --interval 0.4 -o 'run-%d.sr'
[ $(( ($(date +%s%N) - started) / 1000000 )) -ge 800 ] || fail "series_interval: the captures were not spaced"
run series_unnumbered 10 1 "needs -o with a number in its name" -- capture --frequency 1.5MHz --count 2 -o run.sr
run series_until 10 1 "--until or --count, not both" -- capture --frequency 1.5MHz --count 2 --until "$mark" -o 'r%d.sr'
# The analyzer gone in the second capture: its part is written and reported, as a single capture's
# is (exit 4); --keep-going tries the third, and the series ends with the first failure's code.
run series_keep_going 60 4 "capture 2 of 3 (run-2.sr) failed; the series goes on" --unplug-at 250 -- \
  capture --frequency 1.5MHz --count 3 --keep-going -o 'run-%d.sr'
[ -s run-1.sr ] || fail "series_keep_going: the first capture is lost"
grep -q "capture 3 of 3 (run-3.sr) failed" err.txt || fail "series_keep_going: the third capture"
run series_stops 60 4 "capture 2 of 2 (run-2.sr) failed" --unplug-at 250 -- \
  capture --frequency 1.5MHz --count 2 -o 'run-%d.sr'

# --- a capture piped into compare: the emulated signals are the same in every unmarked capture ---
run golden 30 0 "" -- capture --frequency 1.5MHz -o golden.sr
for marked in 0 1; do
  want=$((marked ? 5 : 0))
  eopts=()
  [ "$marked" -eq 1 ] && eopts=(--mark-every 1)
  timeout 30 "$emulator" "${eopts[@]}" -- sh -c "\"$cli\" capture --frequency 1.5MHz -q -o - | \"$cli\" compare golden.sr -" \
    > pipe.out 2> /dev/null
  rc=$?
  echo "--- capture piped into compare (marked: $marked): exit $rc"
  sed 's/^/    /' pipe.out
  [ "$rc" -eq "$want" ] || fail "capture piped into compare (marked: $marked): exit $rc, expected $want"
done
grep -q '^different: D6: .* sample 1000 (666.667 us) in standard input: expected 1, found 0$' pipe.out \
  || fail "capture piped into compare: the difference"

finish
