#!/usr/bin/env bash
# Exits 0 when an analyzer 03eb:c7b4 is attached to this machine's USB, 1 otherwise.
for d in /sys/bus/usb/devices/*; do
  [ -r "$d/idVendor" ] || continue
  if [ "$(cat "$d/idVendor")" = 03eb ] && [ "$(cat "$d/idProduct")" = c7b4 ]; then
    exit 0
  fi
done
exit 1
