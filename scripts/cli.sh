#!/usr/bin/env bash
# Runs the build tree's tavrel-cli (build/cli/tavrel-cli) with the words given, from any folder:
#   scripts/cli.sh capture --frequency 1.5MHz -o capture.sr
# It builds the program first when the build tree lacks it or its sources changed (the build's
# output goes to stderr, and only when it fails). Like scripts/run.sh, the analyzer's commands
# (scan, status, memtest, capture) run on the emulated analyzer when no analyzer 03eb:c7b4 is
# attached, and a line on stderr says so; TAVREL_ANALYZER=hardware or =emulated forces either way.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$root/build/cli/tavrel-cli
emulator=$root/build/emulator/tavrel-emulator

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ -f "$root/build/build.ninja" ]; then
  build=(cmake --build "$root/build" --target tavrel-cli tavrel-emulator)
else
  build=("$root/scripts/build.sh" plain tavrel-cli tavrel-emulator)
fi
if ! "${build[@]}" > "$log" 2>&1; then
  cat "$log" >&2
  echo "scripts/cli.sh: building tavrel-cli failed" >&2
  exit 1
fi

command=""
for word in "$@"; do
  case $word in -*) ;; *) command=$word; break ;; esac
done
mode=${TAVREL_ANALYZER:-auto}
case $command in
  scan | status | memtest | capture) ;;
  *) mode=hardware ;;
esac
if [ "$mode" = auto ]; then
  if "$root/scripts/analyzer-attached.sh"; then mode=hardware; else mode=emulated; fi
  [ "$mode" = emulated ] && echo "scripts/cli.sh: no analyzer 03eb:c7b4 attached: using the emulated analyzer" >&2
fi
trap - EXIT
rm -f "$log"
if [ "$mode" = emulated ]; then
  exec "$emulator" -- "$cli" "$@"
fi
exec "$cli" "$@"
