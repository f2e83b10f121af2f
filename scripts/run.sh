#!/usr/bin/env bash
# Installs what is needed, builds both programs (tavrel, and tavrel-cli for scripts/cli.sh), and
# starts the window: plainly when an analyzer 03eb:c7b4 is attached, otherwise under the emulated
# analyzer.
#   --emulated   always use the emulated analyzer
#   --hardware   never use it (the program then says "硬件未连接" on "连接" if none is attached)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=auto
case "${1:-}" in
  --emulated) mode=emulated ;;
  --hardware) mode=hardware ;;
  "") ;;
  *) echo "usage: $0 [--emulated|--hardware]" >&2; exit 2 ;;
esac

scripts/setup.sh
scripts/build.sh plain tavrel tavrel-cli tavrel-emulator

if [ "$mode" = auto ]; then
  if scripts/analyzer-attached.sh; then mode=hardware; else mode=emulated; fi
fi

if [ "$mode" = hardware ]; then
  echo "Starting with the analyzer on the USB bus."
  exec build/tavrel
fi
echo "No analyzer 03eb:c7b4 attached: starting with the emulated analyzer."
exec build/emulator/tavrel-emulator -- build/tavrel
