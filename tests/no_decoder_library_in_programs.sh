#!/usr/bin/env bash
# The programs never load the decoder library or its Python: only their decoder process,
# tavrel-decode, links libsigrokdecode.   no_decoder_library_in_programs.sh PROGRAM...
set -euo pipefail
for program in "$@"; do
  loaded=$(ldd "$program")
  if grep -E 'libsigrokdecode|libpython' <<<"$loaded"; then
    echo "FAIL: $program loads the above" >&2
    exit 1
  fi
  echo "ok: ${program##*/} loads neither libsigrokdecode nor Python"
done
