#!/usr/bin/env bash
# Runs the fault driver under tavrel-emulator, both on one fresh request log.
#   run_fault.sh EMULATOR DRIVER [emulator options] -- [driver options]
# In the emulator's options, "--script CODE:VALUE*COUNT" stands for COUNT answers of VALUE
# (for a request that must never get a useful answer while the host keeps asking).
set -euo pipefail
emulator=$1
driver=$2
shift 2

emulator_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  if [ "$1" = "--script" ] && [[ "${2:-}" =~ ^([0-9]+):(-?[0-9]+)\*([0-9]+)$ ]]; then
    code=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]} count=${BASH_REMATCH[3]}
    # One argument may hold at most 128 KiB: several --script options queue up in order.
    while [ "$count" -gt 0 ]; do
      n=$(( count < 10000 ? count : 10000 ))
      list=$(printf -- "$value,%.0s" $(seq "$n"))
      emulator_args+=(--script "$code:${list%,}")
      count=$(( count - n ))
    done
    shift 2
  else
    emulator_args+=("$1")
    shift
  fi
done
[ $# -gt 0 ] && shift

log=$(mktemp "${TMPDIR:-/tmp}/tavrel-requests.XXXXXX")
trap 'rm -f "$log"' EXIT
"$emulator" --request-log "$log" "${emulator_args[@]}" -- "$driver" --request-log "$log" "$@"
