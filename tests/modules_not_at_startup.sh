#!/usr/bin/env bash
# The programs start without the libraries their modules bring: libsigrokdecode and Python come
# with the decoder module on the first use of a decoder.   modules_not_at_startup.sh PROGRAM...
set -euo pipefail
for program in "$@"; do
  loaded=$(ldd "$program")
  if grep -E 'libsigrokdecode|libpython' <<<"$loaded"; then
    echo "FAIL: $program loads the above at start-up" >&2
    exit 1
  fi
  echo "ok: ${program##*/} starts without its modules' libraries"
done
