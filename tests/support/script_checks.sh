# Sourced by the test scripts: a scratch folder `$work`, removed (read-only parts too) when the
# script ends, and `fail`, which says what failed and counts it for `finish`.
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-test.XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The script's last word: how many checks failed, and its exit status.
finish() {
  echo "$failures failed"
  [ "$failures" -eq 0 ]
}
