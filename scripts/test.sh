#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the plain build first, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh

echo "== build and test =="
scripts/build.sh build
(cd build && ctest --output-on-failure -j"$jobs")

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer =="
scripts/build.sh build-asan -DTAVREL_SANITIZE=ON -DTAVREL_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs")
