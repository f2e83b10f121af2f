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
# With ccache installed, a fresh clone's build reuses what an earlier one compiled: file names are
# taken relative to the clone, so clones in different folders share the cache.
launcher=""
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake --preset "$preset" $launcher ${CMAKE_ARGS:-} >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset "$preset" --target "$@"
else
  cmake --build --preset "$preset"
fi
