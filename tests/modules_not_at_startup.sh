#!/usr/bin/env bash
# The programs start without the libraries their modules bring: libzip and libcrypto come with
# the sigrok session module on the first save or open of a .sr file.   modules_not_at_startup.sh PROGRAM...
set -euo pipefail
for program in "$@"; do
  loaded=$(ldd "$program")
  if grep -E 'libzip|libcrypto' <<<"$loaded"; then
    echo "FAIL: $program loads the above at start-up" >&2
    exit 1
  fi
  echo "ok: ${program##*/} starts without its modules' libraries"
done
