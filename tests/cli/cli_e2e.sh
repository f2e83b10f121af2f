#!/usr/bin/env bash
# tavrel-cli through the real libusb, the emulated analyzer served by umockdev: one capture
# whose file holds exactly the analyzer's bytes and whose wire is the window's, and each fault
# with its exit code and one clear line. Every run is bounded by `timeout`: a hang fails.
#   cli_e2e.sh EMULATOR CLI ANALYZER_MEMORY
set -uo pipefail
emulator=$1
cli=$2
memory=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/emulated_cli_run.sh"
cd "$work"


# The window's wire for one capture at 1.5 MHz: the time base (timer count 3, code 1), REQ_START,
# the read-back's 164 chunks with the counter from 1, and REQ_READ_DONE. Status polls come between.
expected_wire() {
  echo "C0 04 0103 0000 0004 1"
  echo "C0 01 0000 0000 0004 4"
  for k in $(seq 1 164); do
    if [ "$k" -lt 164 ]; then printf 'C0 03 %04X 0000 00C8 200\n' "$k"; else printf 'C0 03 %04X 0000 00A8 168\n' "$k"; fi
  done
  echo "C0 06 00A4 0000 0001 1"
}

# --- one capture, whole ---
run capture 30 0 "" -- capture --frequency 1.5MHz -o x.sr --channel-names SDA,SCL
grep -v '^C0 64 ' requests.log > wire.txt
expected_wire > expected.txt
cmp -s wire.txt expected.txt || { fail "capture: the wire differs from the window's"; diff expected.txt wire.txt | head; }
grep -q '^C0 64 0000 0000 0008 5$' requests.log || fail "capture: no status poll before the read-back"
if command -v sigrok-cli > /dev/null; then
  sigrok-cli -i x.sr -O binary > x.bin && "$memory" 1 3 > memory.bin
  cmp -s x.bin memory.bin || fail "capture: the file's samples are not the analyzer's bytes"
else
  echo "sigrok-cli missing: the file's bytes were not checked"
fi
"$cli" info x.sr > info.txt || fail "info: exit $?"
grep -q '^channel names: SDA,SCL,D3' info.txt || fail "info: channel names"
grep -q '^failed chunks: none' info.txt || fail "info: failed chunks"

# --- -o -: the VCD on stdout holds the analyzer's bytes and the eight names; what is said is on stderr ---
run stdout_vcd 30 0 "captured 32768 samples at 1.5 MHz into standard output" \
  -- capture --frequency 1.5M -o - --channel-names A1,B2,C3,D4,E5,F6,G7,H8
mv out.txt stdout.vcd
"$cli" convert stdout.vcd -o from-stdout.bin && "$memory" 1 3 > memory.bin
cmp -s from-stdout.bin memory.bin || fail "stdout_vcd: the VCD's samples are not the analyzer's bytes"
"$cli" info --json stdout.vcd > info.json || fail "info --json: exit $?"
python3 -c 'import json,sys; o=json.load(open(sys.argv[1])); assert o["samples"] == 32768 and round(o["sample_rate_hz"]) == 1500000 and o["channel_names"][7] == "H8", o' info.json \
  || fail "info --json: $(cat info.json)"

# --- standard output on a full disk: one line, exit 1, instead of exit 0 with the answer lost ---
for command in status "scan --json"; do
  # shellcheck disable=SC2086
  timeout 20 "$emulator" -- "$cli" $command > /dev/full 2> full.all
  rc=$?
  grep -v '^tavrel-emulator: ' full.all > full.err
  echo "--- $command > /dev/full: exit $rc"
  [ "$rc" -eq 1 ] || fail "$command > /dev/full: exit $rc, expected 1"
  [ "$(cat full.err)" = "tavrel-cli: write error: No space left on device" ] || fail "$command > /dev/full: $(cat full.err)"
done

# --- a value the window refuses is refused before anything is sent ---
run out_of_range 10 1 "所填参数超出范围" -- capture --frequency 7MHz -o y.sr
[ -s requests.log ] && fail "out_of_range: requests were sent"
run not_a_number 10 1 "请检查所填参数是否为有效数字" -- capture --period 1,5us -o y.sr
run unknown_format 10 1 "use .sr, .vcd, .csv or .bin" -- capture --period 1us -o y.txt
[ -s requests.log ] && fail "unknown_format: requests were sent"
run no_such_folder 10 1 "the folder /nonexistent does not exist" -- capture --period 1us -o /nonexistent/y.sr
[ -s requests.log ] && fail "no_such_folder: requests were sent"
run rate_note 30 0 "samples at 857.143 kHz (every 1.16667 us), not at the 1 MHz asked" -- capture --frequency 1M -o note.vcd
run rate_note_samplerate 30 0 "samples at 857.143 kHz (every 1.16667 us), not at the 1 MHz asked" \
  -- capture --samplerate 1000000 -o note-rate.vcd
# Said only once an analyzer took the setting.
run no_analyzer_no_note 10 2 "no analyzer (USB 03eb:c7b4) found" --no-analyzer -- capture --samplerate 1M -o y.sr
grep -q "samples at" err.txt && fail "no_analyzer_no_note: the rate note came without an analyzer"

# --- capture -o - piped into decode -: the annotations of the file the capture writes ---
uart="-P uart:rx=D3:baudrate=115200 -A uart=rx-data"
for format in vcd sr bin; do
  rate=""
  [ "$format" = bin ] && rate="--samplerate 1.5M"
  : > requests.log
  timeout 60 "$emulator" --request-log requests.log -- sh -c \
    "\"$cli\" --quiet capture --frequency 1.5M -o - --format $format | \"$cli\" decode - $rate $uart > piped.txt; echo \$? > piped.rc" \
    2> piped.all
  grep -v '^tavrel-emulator: ' piped.all > piped.err
  echo "--- capture -o - --format $format | decode -: exit $(cat piped.rc)"
  sed 's/^/    /' piped.err
  [ "$(cat piped.rc)" = 0 ] || fail "pipe $format: decode exit $(cat piped.rc)"
  [ -s piped.err ] && fail "pipe $format: stray output on stderr"
  # shellcheck disable=SC2086
  "$cli" decode x.sr $uart > from-file.txt || fail "decode x.sr: exit $?"
  grep -q '^uart-1: ' from-file.txt || fail "decode x.sr: no annotation"
  cmp -s piped.txt from-file.txt || { fail "pipe $format: the annotations differ from the file's"; diff from-file.txt piped.txt | head; }
done

# --- faults ---
run no_analyzer 10 2 "no analyzer (USB 03eb:c7b4) found" --no-analyzer -- status
run timebase_never_answered 20 3 "no valid answer to the time base" --timeout-delay-ms 200 --script 4:-110,-110,-110 \
  -- capture --period 1us -o y.sr
[ -e y.sr ] && fail "timebase_never_answered: a file was written"
run memtest_never_finishes 30 3 "memory test did not finish" --memtest-never -- memtest
run capture_never_idle 20 3 "did not finish the capture within 1 s" --trigger-delay-ms 60000 \
  -- capture --period 1us --timeout 1 -o y.sr
run unplug_mid_read_back 20 4 "disconnected during the read-back" --script 3:200,200,200,-19 \
  -- capture --period 1us -o unplugged.sr
grep -q "incomplete capture written to unplugged.sr: 161 of 164 chunks failed: 3 (no device), 4-163 (nothing arrived)" err.txt \
  || fail "unplug_mid_read_back: which chunks failed"
[ "$(grep -c '^C0 03 ' requests.log)" -eq 4 ] || fail "unplug_mid_read_back: requests after the unplug"
grep -q '^C0 06 ' requests.log && fail "unplug_mid_read_back: REQ_READ_DONE sent to a gone analyzer"
"$cli" info unplugged.sr | grep -q '^failed chunks: 3 (no device), 4-163' || fail "unplug_mid_read_back: the file does not say which chunks failed"
# The real 5 s timeout: stopped after 3 x 5 s.
run chunks_time_out 17 4 "stopped answering during the read-back (3 chunk timeouts in a row)" --script 3:200,-110,-110,-110 \
  -- capture --period 1us -o timeouts.sr
[ "$(grep -c '^C0 03 ' requests.log)" -eq 4 ] || fail "chunks_time_out: chunks asked after the third timeout"

# Waits (in the emulator's shell) until the analyzer has been started, at most 10 s.
until_armed='for i in $(seq 100); do grep -q "^C0 01 " requests.log && break; sleep 0.1; done;'

# --- Ctrl-C: the armed capture stops at once with exit 130 and one line; nothing is written ---
: > requests.log
timeout 20 "$emulator" --request-log requests.log --trigger-delay-ms 60000 -- sh -c \
  "\"$cli\" capture --period 1us -o interrupted.sr & $until_armed kill -INT \$!; wait \$!; echo \$? > int.rc" 2> int.all
grep -v '^tavrel-emulator: ' int.all > int.err
echo "--- ctrl_c: exit $(cat int.rc)"
sed 's/^/    /' int.err
[ "$(cat int.rc)" = 130 ] || fail "ctrl_c: exit $(cat int.rc), expected 130"
grep -qx "tavrel-cli: interrupted while the analyzer was armed" int.err || fail "ctrl_c: $(cat int.err)"
[ -e interrupted.sr ] && fail "ctrl_c: a file was written before the read-back"

# --- Ctrl-C while the third chunk in a row times out: 130, not 4; what arrived is still written ---
: > requests.log
until_third_chunk='for i in $(seq 100); do [ "$(grep -c "^C0 03 " requests.log)" -ge 3 ] && break; sleep 0.1; done;'
timeout 30 "$emulator" --request-log requests.log --timeout-delay-ms 1500 --script 3:-110,-110,-110 -- sh -c \
  "\"$cli\" capture --period 1us -o timed-out.sr & $until_third_chunk sleep 0.5; kill -INT \$!; wait \$!; echo \$? > rb.rc" \
  2> rb.all
grep -v '^tavrel-emulator: ' rb.all > rb.err
echo "--- ctrl_c_in_read_back: exit $(cat rb.rc)"
sed 's/^/    /' rb.err
[ "$(cat rb.rc)" = 130 ] || fail "ctrl_c_in_read_back: exit $(cat rb.rc), expected 130"
[ -s timed-out.sr ] || fail "ctrl_c_in_read_back: what arrived was not written"

# --- no permission: a user who may read the node but not write it, as without the udev rule ---
# libusb 0.1 then opens the node read-only; the analyzer is refused before anything is sent.
nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null && $nobody test -x "$cli"; then
  : > requests.log
  timeout 20 "$emulator" --request-log requests.log -- sh -c \
    "chmod 755 \"\$UMOCKDEV_DIR\"; find \"\$UMOCKDEV_DIR\" -type d -exec chmod 755 {} +;
     chmod 666 \"\$UMOCKDEV_DIR/ioctl/dev/bus/usb/001/002\";
     $nobody \"$cli\" status 2> \"$work/np.err\"; echo \$? > \"$work/np.rc\"" 2> /dev/null
  echo "--- no_permission: exit $(cat np.rc)"
  sed 's/^/    /' np.err
  [ "$(cat np.rc)" = 2 ] || fail "no_permission: exit $(cat np.rc), expected 2"
  grep -qx "tavrel-cli: no permission to open the analyzer at /dev/bus/usb/001/002: install the udev rule 60-tavrel-logic-analyzer.rules.*" np.err \
    || fail "no_permission: the line does not name the node and the udev rule"
  [ -s requests.log ] && fail "no_permission: requests were sent"
else
  echo "--- no_permission: skipped (needs root, setpriv and a build that user nobody may run)"
fi

# --- a second program on the same analyzer is refused and sends nothing ---
: > requests.log
timeout 30 "$emulator" --request-log requests.log --trigger-delay-ms 1500 -- sh -c \
  "\"$cli\" capture --period 1us -o held.sr & $until_armed \"$cli\" status 2> second.err; echo \$? > second.rc; wait \$!" \
  2> /dev/null
[ $? -eq 0 ] || fail "in_use: the first program's capture failed"
[ "$(cat second.rc)" = 2 ] || fail "in_use: the second program's exit $(cat second.rc), expected 2"
grep -qx "tavrel-cli: the analyzer is in use by another program" second.err || fail "in_use: $(cat second.err)"
[ "$(grep -c '^C0 01 ' requests.log)" -eq 1 ] && [ "$(grep -c '^C0 06 ' requests.log)" -eq 1 ] \
  || fail "in_use: the wire holds more than the first program's capture"

finish
