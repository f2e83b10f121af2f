#!/usr/bin/env bash
# Installs into a scratch prefix and checks the desktop integration files.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/tavrel share/applications/tavrel.desktop share/icons/hicolor/scalable/apps/tavrel.svg \
         share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/tavrel.png \
         share/metainfo/org.tavrel.Tavrel.metainfo.xml share/doc/tavrel/copyright share/doc/tavrel/changelog.Debian.gz \
         lib/udev/rules.d/60-tavrel-logic-analyzer.rules share/tavrel/udev/61-tavrel-logic-analyzer-plugdev.rules; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
[ -x "$prefix/bin/tavrel" ] || fail "bin/tavrel not executable"
for f in bin/tavrel-cli share/man/man1/tavrel.1 share/man/man1/tavrel-cli.1 share/bash-completion/completions/tavrel-cli \
         share/mime/packages/tavrel.xml; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
[ -x "$prefix/bin/tavrel-cli" ] || fail "bin/tavrel-cli not executable"
grep -q '^\.SH EXIT STATUS' "$prefix/share/man/man1/tavrel-cli.1" || fail "tavrel-cli.1 lists no exit codes"

# The decoder process in the program's private libexec folder, and started from there by the
# installed program (outside the build tree), whatever the prefix; the program itself never loads
# the decoder library. (The loader's log of each process goes to a file of its own.)
helper=$(cd "$prefix" && find . -path '*/libexec/tavrel/tavrel-decode' | sed 's|^\./||')
[ -n "$helper" ] || fail "the decoder process is not installed in a private libexec folder"
[ -x "$prefix/$helper" ] || fail "$helper not executable"
idle=$prefix/idle.bin
head -c 32768 /dev/zero | tr '\0' '\377' >"$idle"
LD_DEBUG=files LD_DEBUG_OUTPUT=$prefix/loader "$prefix/bin/tavrel-cli" decode "$idle" --samplerate 1000000 -P uart:rx=D1 \
  >/dev/null 2>"$prefix/decode.err" || fail "the installed tavrel-cli does not decode: $(cat "$prefix/decode.err")"
grep -q "needed by $prefix/$helper " "$prefix"/loader.* || fail "the installed tavrel-cli did not start $helper"
! grep -h "needed by $prefix/bin/tavrel-cli " "$prefix"/loader.* | grep -E 'libsigrokdecode|libpython' ||
  fail "the installed tavrel-cli loads the decoder library itself"

desktop=$prefix/share/applications/tavrel.desktop
grep -qx 'GenericName=Logic analyzer' "$desktop" || fail "generic name"
grep -qx 'Categories=Development;Electronics;' "$desktop" || fail "categories"
grep -qx 'Exec=tavrel %f' "$desktop" || fail "exec line"
grep -q '^MimeType=.*application/vnd.sigrok.session;' "$desktop" || fail "no MIME type of sigrok sessions"
grep -qx 'Icon=tavrel' "$desktop" || fail "icon"
grep -q '<launchable type="desktop-id">tavrel.desktop</launchable>' "$prefix/share/metainfo/org.tavrel.Tavrel.metainfo.xml" ||
  fail "metainfo does not launch the desktop entry"

rule=$prefix/lib/udev/rules.d/60-tavrel-logic-analyzer.rules
grep -v '^#' "$rule" | grep -q 'ATTR{idVendor}=="03eb", ATTR{idProduct}=="c7b4"' || fail "rule does not match 03eb:c7b4"
grep -v '^#' "$rule" | grep -q 'TAG+="uaccess"' || fail "rule does not grant uaccess"
if grep -v '^#' "$prefix"/lib/udev/rules.d/*.rules "$prefix"/share/tavrel/udev/*.rules | grep -qE 'MODE="0?6[0-9]6"'; then
  fail "a rule makes the device world-writable"
fi
grep -q 'GROUP="plugdev"' "$prefix/share/tavrel/udev/61-tavrel-logic-analyzer-plugdev.rules" || fail "plugdev rule"
echo "install layout ok"
