#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the plain build first, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh

echo "== build and test =="
scripts/build.sh plain
passed=0
# Runs ctest in a build folder and adds its test count to the total.
run_ctest() {
  local dir=$1 log
  shift
  log=$(mktemp)
  (cd "$dir" && env "$@" ctest --output-on-failure -j"$jobs") | tee "$log"
  passed=$((passed + $(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")))
  rm -f "$log"
}

run_ctest build

echo "== memory check: valgrind memcheck under the emulated analyzer =="
scripts/memcheck.sh build

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer =="
scripts/build.sh asan
run_ctest build-asan ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp

echo "== fuzzing: ${FUZZ_SECONDS:=60} s per target (libFuzzer, ASan, UBSan) =="
scripts/build.sh fuzz >/dev/null
for target in fuzz_entry fuzz_replies fuzz_sr fuzz_vcd; do
  work=$(mktemp -d)
  # New inputs go to a scratch folder; the kept corpus is only read.
  if ! build-fuzz/fuzz/$target -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "$work" "fuzz/corpus/$target" \
       >"$work.log" 2>&1; then
    tail -n 40 "$work.log"
    echo "$target found a failing input" >&2
    exit 1
  fi
  echo "$target: $(grep -E '^Done' "$work.log")"
  rm -rf "$work" "$work.log"
done

# Every step above stops the script on a failure, so reaching here means all passed.
echo "ctest (plain and sanitized): $passed passed, 0 failed"
