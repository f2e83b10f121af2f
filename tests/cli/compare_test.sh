#!/usr/bin/env bash
# tavrel-cli compare on small sessions made for each case: a table of pairs with the exit code and
# the line each must give, standard input for one side, the JSON and the JUnit report (read back
# with an XML parser), and the refusals of bad input.
#   compare_test.sh CLI
set -uo pipefail
cli=$1
make_session=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/make_session.py
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_checks.sh"
cd "$work"

# The golden capture: D1 toggles at 10 and 50, D2 at 30; at 1 MHz.
"$make_session" golden.sr 1000000 D1,D2 1:10 1:50 2:30
"$make_session" shifted.sr 1000000 D1,D2 1:11 1:51 2:31
"$make_session" missing.sr 1000000 D1,D2 1:10 2:30
"$make_session" extra.sr 1000000 D1,D2 1:10 1:50 1:70 2:30
"$make_session" level.sr 1000000 D1,D2 1:0 1:10 1:50 2:30
"$make_session" late.sr 1000000 D1,D2 1:15 1:55 2:35
# The same signals at twice the rate, and with a third channel.
"$make_session" double.sr 2000000 D1,D2 1:20 1:100 2:60 LENGTH=400
"$make_session" wider.sr 1000000 D1,D2,D3 1:10 1:50 2:30 3:5
"$make_session" norate.sr 0 D1,D2 1:10 1:50 2:30
# D2 differs; only D1 compared it is alike.
"$make_session" d2moved.sr 1000000 D1,D2 1:10 1:50 2:40

# case EXIT PATTERN -- compare's words
case_() {
  local want=$1 pattern=$2
  shift 3
  "$cli" compare "$@" > out.txt 2> err.txt
  local rc=$?
  [ "$rc" -eq "$want" ] || { fail "compare $*: exit $rc, expected $want"; cat out.txt err.txt; }
  if [ -n "$pattern" ]; then grep -q -- "$pattern" out.txt err.txt || fail "compare $*: no line says '$pattern'"; fi
  # Errors are one line each, every one of them ours.
  if grep -v '^tavrel-cli: ' err.txt | grep -q .; then fail "compare $*: stray output on stderr"; fi
}

case_ 0 '^equal$' -- golden.sr golden.sr
case_ 0 '^equal$' -- --tolerance 1 golden.sr shifted.sr
case_ 5 'D1: the edge moved at sample 10 (10 us) in golden.sr, sample 11 (11 us) in shifted.sr: expected 1, found 0' -- golden.sr shifted.sr
case_ 0 '^equal$' -- --tolerance 1us golden.sr shifted.sr
case_ 5 'the edge moved' -- --tolerance 0.5us golden.sr shifted.sr
case_ 5 'D1: an edge is missing at sample 50' -- golden.sr missing.sr
case_ 5 'D1: an extra edge at sample 70' -- golden.sr extra.sr
case_ 5 'D1: the level differs at sample 0' -- golden.sr level.sr
case_ 5 'the edge moved' -- --tolerance 4 golden.sr late.sr
case_ 0 '^equal$' -- --align first-edge golden.sr late.sr
case_ 0 '^equal$' -- --align pattern:D2=rise golden.sr late.sr
case_ 5 'not found in golden.sr' -- --align pattern:D2=fall golden.sr late.sr
case_ 0 'other sample rates (1 MHz and 2 MHz): compared in time' -- golden.sr double.sr
case_ 5 'sample 10 (10 us) in golden.sr, sample 22 (11 us) in double-late.sr' -- golden.sr "$("$make_session" double-late.sr 2000000 D1,D2 1:22 1:100 2:60 LENGTH=400; echo double-late.sr)"
case_ 0 'comparing the 2 channels both files have' -- golden.sr wider.sr
case_ 1 "golden.sr has no channel 'D3'" -- --channels D3 golden.sr wider.sr
case_ 0 '^equal$' -- --channels D1 golden.sr d2moved.sr
case_ 5 'D2: the edge moved' -- golden.sr d2moved.sr
case_ 0 'has no sample rate: compared in samples' -- golden.sr norate.sr
case_ 1 'norate.sr has no sample rate: give --tolerance in samples' -- --tolerance 1us golden.sr norate.sr
case_ 1 "--tolerance takes samples" -- --tolerance 1parsec golden.sr golden.sr
case_ 1 "--align takes first-edge or pattern" -- --align middle golden.sr golden.sr
case_ 1 "does not have: 'D9'" -- --align pattern:D9=1 golden.sr golden.sr
case_ 1 'compare needs two files' -- golden.sr
case_ 1 'only one of the files may be standard input' -- - -
case_ 1 'cannot read nothing.sr' -- golden.sr nothing.sr

# One side through a pipe, as a capture would arrive.
"$cli" compare golden.sr - < shifted.sr > out.txt 2>&1
[ $? -eq 5 ] && grep -q 'in standard input: expected 1, found 0' out.txt || { fail "compare from standard input"; cat out.txt; }

# --json: one object a script reads.
"$cli" compare --json golden.sr missing.sr > out.json
[ $? -eq 5 ] || fail "--json: exit code"
python3 - out.json <<'PY' || fail "--json: the report"
import json, sys
r = json.load(open(sys.argv[1]))
assert r["equal"] is False and r["mode"] == "samples", r
d = r["difference"]
assert (d["channel"], d["kind"], d["golden_sample"], d["expected"], d["found"]) == ("D1", "an edge is missing", 50, 0, 1), d
PY

# --junit: the report a CI server reads, written whole, with the difference in the failure.
junit_check() {
  python3 - "$@" <<'PY'
import sys
import xml.etree.ElementTree as ET
path, failures, message = sys.argv[1], int(sys.argv[2]), sys.argv[3]
root = ET.parse(path).getroot()
assert root.tag == "testsuites" and root.get("failures") == str(failures), root.attrib
suite = root.find("testsuite")
case = suite.find("testcase")
assert case.get("name") == "golden.sr vs missing&<x>.sr", case.attrib
failure = case.find("failure")
if failures:
    assert message in failure.get("message"), failure.attrib
else:
    assert failure is None
PY
}
cp missing.sr 'missing&<x>.sr'
"$cli" compare --junit report.xml golden.sr 'missing&<x>.sr' > /dev/null
[ $? -eq 5 ] || fail "--junit: exit code"
junit_check report.xml 1 'D1: an edge is missing at sample 50' || fail "--junit: the failing report"
cp golden.sr 'missing&<x>.sr'
"$cli" compare --junit report.xml golden.sr 'missing&<x>.sr' > /dev/null || fail "--junit: equal files"
junit_check report.xml 0 '' || fail "--junit: the passing report"
ls -a | grep -q '\.report\.xml\.tavrel' && fail "--junit: a temporary file was left"
"$cli" compare --junit no/such/folder/r.xml golden.sr golden.sr 2> err.txt
[ $? -eq 1 ] || fail "--junit into a missing folder: exit code"

# Decoded: UART text, one byte more in the new capture (decoders installed with the program).
if "$cli" decode --list 2> /dev/null | grep -q '^uart'; then
  "$make_session" ab.sr 1000000 RX UART=1:10:AB LENGTH=400
  "$make_session" abc.sr 1000000 RX UART=1:10:ABC LENGTH=400
  uart=(-P uart:rx=RX:baudrate=100000 -A uart=rx-data)
  case_ 0 '^equal$' -- "${uart[@]}" ab.sr ab.sr
  case_ 5 '0 annotations of ab.sr missing, 1 extra in abc.sr' -- "${uart[@]}" ab.sr abc.sr
  grep -q '^  sample 140 (140 us) uart-1.rx-data: 42$' out.txt || fail "decoded: the context line"
  grep -q '^+ sample 250 (250 us) uart-1.rx-data: 43$' out.txt || fail "decoded: the extra annotation"
  # Two differences apart: two parts, each with its context, "@@" between them.
  "$make_session" abcdef.sr 1000000 RX UART=1:10:ABCDEF LENGTH=1000
  "$make_session" axcdey.sr 1000000 RX UART=1:10:AXCDEY LENGTH=1000
  case_ 5 '2 annotations of abcdef.sr missing, 2 extra in axcdey.sr' -- "${uart[@]}" abcdef.sr axcdey.sr
  printf '%s\n' '  sample 30 (30 us) uart-1.rx-data: 41' '- sample 140 (140 us) uart-1.rx-data: 42' \
    '+ sample 140 (140 us) uart-1.rx-data: 58' '  sample 250 (250 us) uart-1.rx-data: 43' '@@' \
    '  sample 470 (470 us) uart-1.rx-data: 45' '- sample 580 (580 us) uart-1.rx-data: 46' \
    '+ sample 580 (580 us) uart-1.rx-data: 59' 'different: 2 annotations of abcdef.sr missing, 2 extra in axcdey.sr' \
    > expected.txt
  cmp -s expected.txt out.txt || { fail "decoded: the listing"; diff expected.txt out.txt; }
  # A byte left out: the next one comes earlier, alike only within the tolerance.
  "$make_session" ac.sr 1000000 RX UART=1:10:AC LENGTH=400
  case_ 5 '2 annotations of abc.sr missing, 1 extra in ac.sr' -- "${uart[@]}" abc.sr ac.sr
  case_ 5 '1 annotation of abc.sr missing, 0 extra in ac.sr' -- "${uart[@]}" --tolerance 110 abc.sr ac.sr
  case_ 5 '1 annotation of abc.sr missing, 0 extra in ac.sr' -- "${uart[@]}" --tolerance 110us abc.sr ac.sr
  case_ 1 '-A needs -P' -- -A uart=rx-data ab.sr abc.sr
else
  echo "no uart decoder: the decoded comparison was not checked"
fi

finish
