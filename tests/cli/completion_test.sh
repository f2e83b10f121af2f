#!/usr/bin/env bash
# The bash completion of tavrel-cli, loaded in bash as bash-completion loads it: each row is the
# words typed so far and what must be offered (and, for some, what must not).
#   completion_test.sh CLI COMPLETION_SCRIPT
set -uo pipefail
cli=$1
script=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir folder && touch a.sr b.vcd c.bin d.txt
# shellcheck source=/dev/null
[ -r /usr/share/bash-completion/bash_completion ] && source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$script" || { echo "FAIL: the script does not load"; exit 1; }
complete -p tavrel-cli > /dev/null || { echo "FAIL: no completion for tavrel-cli"; exit 1; }
fail=0

# row WANT NOT -- WORDS...: completes the last word; WANT and NOT are space-separated lists ("" for none).
row() {
  local want=$1 not=$2
  shift 3
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tavrel_cli
  local got=" ${COMPREPLY[*]} " w why=""
  for w in $want; do [[ $got == *" $w "* ]] || why="$why missing $w;"; done
  for w in $not; do [[ $got == *" $w "* ]] && why="$why offers $w;"; done
  if [ -n "$why" ]; then echo "FAIL ${*:2}:$why got:$got"; fail=1; else echo "ok   ${*:2} ->$got"; fi
}

row "capture" "status" -- "$cli" ca
row "scan status memtest capture convert info decode" "" -- "$cli" ""
row "--quiet --help --version" "" -- "$cli" --
row "--frequency" "--period" -- "$cli" capture --fr
row "--json" "--period" -- "$cli" status --
row "--period --timeout -o --format --channel-names --help" "--json" -- "$cli" --quiet capture -
row "vcd csv bin sr" "" -- "$cli" capture --format ""
row "a.sr b.vcd folder" "c.bin d.txt" -- "$cli" info ""
row "a.sr b.vcd c.bin folder" "d.txt" -- "$cli" decode ""
row "a.sr b.vcd c.bin folder" "d.txt" -- "$cli" decode -i ""
row "--samplerate" "--period" -- "$cli" capture --sa
row "-i --input-file" "--json" -- "$cli" decode -
row "a.sr b.vcd c.bin folder" "d.txt" -- "$cli" convert a.sr -o ""
row "compare" "" -- "$cli" com
row "--until --tries --keep-last --count --interval --keep-going" "--junit" -- "$cli" capture --
row "--channels --align --tolerance --json --junit -P" "--period" -- "$cli" compare -
row "a.sr b.vcd c.bin folder" "d.txt" -- "$cli" compare a.sr ""
row "first-edge pattern:" "" -- "$cli" compare --align ""
if "$cli" decode --list 2> /dev/null | cut -f1 | grep -qx uart; then
  row "uart" "" -- "$cli" decode a.sr -P ua
  row "i2c,eeprom24xx" "" -- "$cli" decode a.sr -P i2c,eeprom2
else
  echo "skipped: no protocol decoders installed"
fi
exit $fail
