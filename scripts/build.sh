#!/usr/bin/env bash
# Configures and builds one of the presets of CMakePresets.json, each in its own folder:
#   scripts/build.sh [PRESET] [TARGET...]     plain (build/, the default), asan (build-asan/),
#                                             fuzz (build-fuzz/), bench (build-bench/)
# Without targets everything of the preset is built. Extra cache settings for the configure step
# can be given in CMAKE_ARGS, e.g. CMAKE_ARGS=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-plain}
shift || true
# shellcheck disable=SC2086
cmake --preset "$preset" ${CMAKE_ARGS:-} >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset "$preset" --target "$@"
else
  cmake --build --preset "$preset"
fi
