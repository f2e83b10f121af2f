# Sourced, after script_checks.sh, by the scripts that run tavrel-cli through the real libusb on the
# emulated analyzer ($emulator, $cli):
#   run NAME LIMIT_S EXPECTED_EXIT PATTERN [emulator options] -- cli args
# runs one command within LIMIT_S seconds with the wire logged to requests.log, its output in
# out.txt and err.txt, and fails unless it exits EXPECTED_EXIT, a line of the files named in
# $run_pattern_in (standard error by default) holds PATTERN, and every line on standard error is
# tavrel-cli's own. A script's own before_run, when it has one, runs first each time.
run_pattern_in=err.txt

run() {
  local name=$1 limit=$2 want=$3 pattern=$4
  shift 4
  local eopts=()
  while [ "$1" != "--" ]; do eopts+=("$1"); shift; done
  shift
  : > requests.log
  if declare -F before_run > /dev/null; then before_run; fi
  local started=$SECONDS
  timeout "$limit" "$emulator" --request-log requests.log "${eopts[@]}" -- "$cli" "$@" > out.txt 2> err.all
  local rc=$?
  grep -v '^tavrel-emulator: ' err.all > err.txt
  echo "--- $name: exit $rc in $((SECONDS - started)) s"
  # shellcheck disable=SC2086
  sed 's/^/    /' $run_pattern_in
  [ "$rc" -eq 124 ] && fail "$name: did not end within $limit s"
  [ "$rc" -ne "$want" ] && fail "$name: exit $rc, expected $want"
  # shellcheck disable=SC2086
  if [ -n "$pattern" ]; then grep -q -- "$pattern" $run_pattern_in || fail "$name: no line says '$pattern'"; fi
  # Errors are one line each, every one of them ours.
  if grep -v '^tavrel-cli: ' err.txt | grep -q .; then fail "$name: stray output on stderr"; fi
}
