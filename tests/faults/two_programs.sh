#!/usr/bin/env bash
# Two programs on one emulated analyzer, under one tavrel-emulator: whichever comes second,
# window or tavrel-cli, is refused ("in use by another program") and sends nothing; once the
# first is gone, even killed, the next one gets the analyzer. A second tavrel-cli or window comes
# once the first has started the analyzer; after a window, which sends nothing when it connects,
# 1.5 s later while it holds the analyzer 3 s, so that a slow start cannot change which is first.
#   two_programs.sh EMULATOR DRIVER CLI
set -uo pipefail
emulator=$1
driver=$2
cli=$3
log=$(mktemp "${TMPDIR:-/tmp}/tavrel-two.XXXXXX")
trap 'rm -f "$log" "$log".*' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The second window presses "连接", "设置采样参数" and "开始采样": refused, said why, nothing sent.
second_window="--steps connect,timebase,start --expect box:not-connected,log:in-use,log:setting,box:not-connected"

echo "--- a window holds the analyzer, a second window comes"
: > "$log"
timeout 30 "$emulator" --request-log "$log" -- sh -c \
  "\"$driver\" --request-log \"$log\" --steps connect,pause,pause,pause --expect - > \"$log.first\" & sleep 1.5;
   \"$driver\" --request-log \"$log\" $second_window --expect-failed 0 > \"$log.second\"; echo \$? > \"$log.rc\"; wait" 2> /dev/null
[ "$(cat "$log.rc")" = 0 ] || { fail "second window"; cat "$log.second"; }
[ -s "$log" ] && fail "requests reached the analyzer: $(head -3 "$log")"

echo "--- a window holds the analyzer, tavrel-cli comes"
: > "$log"
timeout 30 "$emulator" --request-log "$log" -- sh -c \
  "\"$driver\" --request-log \"$log\" --steps connect,pause,pause,pause --expect - > \"$log.first\" & sleep 1.5;
   \"$cli\" status 2> \"$log.err\"; echo \$? > \"$log.rc\"; wait" 2> /dev/null
[ "$(cat "$log.rc")" = 2 ] || fail "tavrel-cli's exit $(cat "$log.rc"), expected 2"
grep -qx "tavrel-cli: the analyzer is in use by another program" "$log.err" || fail "tavrel-cli said: $(cat "$log.err")"
[ -s "$log" ] && fail "requests reached the analyzer: $(head -3 "$log")"

echo "--- tavrel-cli holds the analyzer, a window comes"
: > "$log"
timeout 30 "$emulator" --request-log "$log" --trigger-delay-ms 1500 -- sh -c \
  "\"$cli\" --quiet capture --period 1us -o \"$log.csv\" &
   for i in \$(seq 100); do grep -q '^C0 01 ' \"$log\" && break; sleep 0.1; done;
   \"$driver\" --request-log \"$log\" $second_window > \"$log.second\"; echo \$? > \"$log.rc\"; wait" 2> /dev/null
[ "$(cat "$log.rc")" = 0 ] || { fail "window after tavrel-cli"; cat "$log.second"; }
# The wire holds the first program's capture alone: one time base, one start, one read-back.
[ "$(grep -c '^C0 04 ' "$log")" = 1 ] && [ "$(grep -c '^C0 01 ' "$log")" = 1 ] && [ "$(grep -c '^C0 03 ' "$log")" = 164 ] \
  || fail "the wire holds more than tavrel-cli's capture"

echo "--- tavrel-cli holds the analyzer and is killed, the next tavrel-cli comes"
: > "$log"
timeout 30 "$emulator" --request-log "$log" --trigger-delay-ms 20000 -- sh -c \
  "\"$cli\" --quiet capture --period 1us -o \"$log.csv\" & holder=\$!; sleep 1; kill -9 \$holder; wait \$holder;
   \"$cli\" status > \"$log.out\" 2> \"$log.err\"; echo \$? > \"$log.rc\"" 2> /dev/null
[ "$(cat "$log.rc")" = 0 ] || fail "tavrel-cli after a killed one: exit $(cat "$log.rc"), said: $(cat "$log.err")"

echo "--- tavrel-cli is killed while the analyzer answers it, the next tavrel-cli comes"
# The holder's sixth request hangs for 10 s; it is killed while it waits for the answer.
: > "$log"
timeout 30 "$emulator" --request-log "$log" --trigger-delay-ms 20000 --fail 5:ETIMEDOUT --timeout-delay-ms 10000 -- sh -c \
  "\"$cli\" --quiet capture --period 1us -o \"$log.csv\" & holder=\$!;
   for i in \$(seq 100); do [ \$(wc -l < \"$log\") -ge 6 ] && break; sleep 0.1; done; kill -9 \$holder; wait \$holder;
   \"$cli\" status > \"$log.out\" 2> \"$log.err\"; echo \$? > \"$log.rc\"" 2> /dev/null
[ "$(cat "$log.rc")" = 0 ] || fail "tavrel-cli after one killed mid-request: exit $(cat "$log.rc"), said: $(cat "$log.err")"
[ "$(wc -l < "$log")" -ge 6 ] || fail "the holder never reached its sixth request"

echo "$failures failed"
[ "$failures" -eq 0 ]
