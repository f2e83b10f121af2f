#!/usr/bin/env bash
# The manual page documents what the program takes: every command, and every option that the
# program's and each command's --help lists (decode's included), and the exit code 130.
#   man_page_test.sh CLI MAN_PAGE
set -uo pipefail
cli=$1
page=$2
# The page's text without roff's escapes for the hyphen and the fonts.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
fail=0
for command in scan status memtest capture convert info decode compare; do
  grep -qx "\.B $command" <<<"$text" || { echo "FAIL: the command $command has no entry"; fail=1; }
  help=$("$cli" "$command" --help) || { echo "FAIL: $command --help exits $?"; fail=1; }
  for option in $(grep -oE -- '(^|[][ (|,])--?[A-Za-z][a-z-]*' <<<"$help" | sed 's/^[][ (|,]//' | sort -u); do
    grep -qE -- "(^|[ \"(])$option([ =,\"]|$)" <<<"$text" || { echo "FAIL: $command's $option is not documented"; fail=1; }
  done
done
grep -qx '\.B 130' <<<"$text" || { echo "FAIL: exit code 130 is not documented"; fail=1; }
[ $fail -eq 0 ] && echo "ok: every command and option is documented"
exit $fail
