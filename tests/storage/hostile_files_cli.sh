#!/usr/bin/env bash
# tavrel-cli on files that lie (the fuzz corpora's crafted sessions and VCDs), with little memory
# to spare: every run ends by itself with its result or one line that says why, never by an abort
# or a signal, and a file whose samples the memory cannot hold is refused before they are read.
#   hostile_files_cli.sh CLI CORPUS_FOLDER
set -uo pipefail
cli=$1
corpus=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_checks.sh"

# A sanitizer build reserves terabytes of address space for its shadow memory, so it cannot start
# under an address-space limit: there the runs keep only their CPU limit, and the checks that need
# the address-space limit are left out.
sanitized=${TAVREL_SANITIZED:-}

# limited KIB NAME EXPECTED_EXIT PATTERN -- cli args: one run under `ulimit -v KIB`.
limited() {
  local kib=$1 name=$2 want=$3 pattern=$4
  shift 5
  local space=(-v "$kib")
  [ -n "$sanitized" ] && space=()
  # CPU seconds too: every run here takes well under one, one that lays out billions of samples far more.
  (ulimit "${space[@]}" -t 20 && exec timeout 60 "$cli" "$@") > "$work/out" 2> "$work/err"
  local rc=$?
  echo "--- $name: exit $rc"
  sed 's/^/    /' "$work/err"
  [ "$rc" -ge 124 ] && fail "$name: ended by a signal or the timeout (exit $rc)"
  [ -n "$want" ] && [ "$rc" -ne "$want" ] && fail "$name: exit $rc, expected $want"
  if [ "$rc" -ne 0 ]; then
    [ "$(wc -l < "$work/err")" -eq 1 ] || fail "$name: not one error line"
    grep -q '^tavrel-cli: ' "$work/err" || fail "$name: the error line is not tavrel-cli's"
  fi
  if [ -n "$pattern" ]; then grep -q -- "$pattern" "$work/out" "$work/err" || fail "$name: nothing says '$pattern'"; fi
}

# Every crafted file, read as info and held whole for a session, in 200 MB of address space.
for file in "$corpus"/fuzz_sr/* "$corpus"/fuzz_vcd/*; do
  ext=sr
  [[ $file == */fuzz_vcd/* ]] && ext=vcd
  cp "$file" "$work/in.$ext"
  limited 200000 "info $(basename "$file")" "" "" -- info "$work/in.$ext"
  # Held whole, a file is bounded by the memory it may take: only under the address-space limit.
  [ -z "$sanitized" ] && limited 200000 "convert $(basename "$file")" "" "" -- convert "$work/in.$ext" -o "$work/out.sr"
done

# Lies about sizes and gaps are named.
cp "$corpus/fuzz_sr/chunk_sizes_past_2_64" "$work/sizes.sr"
limited 200000 "sizes past 2^64" 1 "add up to more than 2^64 bytes" -- info "$work/sizes.sr"
cp "$corpus/fuzz_sr/size_beyond_deflate" "$work/deflate.sr"
limited 200000 "size beyond deflate" 1 "more than its 1033 compressed bytes can hold" -- convert "$work/deflate.sr" -o "$work/out.sr"
cp "$corpus/fuzz_sr/chunk_gap" "$work/gap.sr"
limited 200000 "gap" 1 "chunk 'logic-1-2' is missing" -- convert "$work/gap.sr" -o "$work/out.vcd"
[ -e "$work/out.vcd" ] && fail "gap: a file was written"

# 87 bytes of VCD for 4294967000 samples: counted at once; held only where memory has room.
cp "$corpus/fuzz_vcd/few_timestamps_many_samples" "$work/long.vcd"
limited 30000 "info of a long VCD" 0 "^samples: 4294967000$" -- info "$work/long.vcd"
cp "$corpus/fuzz_sr/zeros_16_mib" "$work/zeros.sr"
limited 30000 "a zip bomb counted" 0 "^samples: 16777216$" -- info "$work/zeros.sr"
if [ -z "$sanitized" ]; then
  limited 30000 "a long VCD held" 1 "of memory free for them now" -- convert "$work/long.vcd" -o "$work/out.sr"
  # 16 MiB of samples in 16 KiB: within every bound, but not within 30 MB of address space.
  limited 30000 "a zip bomb held" 1 "the samples take 16 MiB, more than the" -- convert "$work/zeros.sr" -o "$work/out.sr"
else
  echo "--- a long VCD held, a zip bomb held: left out (a sanitizer build runs without an address-space limit)"
fi

finish
