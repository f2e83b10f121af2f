#!/usr/bin/env bash
# The desktop entry opens capture files: installed into a scratch prefix, the entry validates, the
# MIME definition merges into a database built there with the system's, a .sr and a .vcd get
# their types, and the default application of the .sr type is tavrel.desktop.
#   desktop_mime_test.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-desktop-mime.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
failed() { echo "FAIL: $*"; fail=1; }
for tool in desktop-file-validate update-mime-database update-desktop-database xdg-mime; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null || { echo "FAIL: install"; exit 1; }
share=$prefix/share
desktop-file-validate "$share/applications/tavrel.desktop" || failed "desktop-file-validate"
grep -qx 'Exec=tavrel %f' "$share/applications/tavrel.desktop" || failed "the entry takes no file"
[ -f "$share/mime/packages/tavrel.xml" ] || failed "no MIME definition installed"

export XDG_DATA_HOME=$share XDG_DATA_DIRS=$share XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/config
export XDG_CURRENT_DESKTOP='' DE=''
mkdir -p "$work/config"
# The system's own definitions beside ours, as update-mime-database merges them on a real system.
cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/"
update-mime-database "$share/mime" || failed "update-mime-database"
update-desktop-database "$share/applications" || failed "update-desktop-database"

# The merged database gives the files' names their types.
sr_type=$(awk -F: '$3 == "*.sr" { print $2 }' "$share/mime/globs2")
[ "$sr_type" = application/vnd.sigrok.session ] || failed ".sr is '$sr_type'"
vcd_type=$(awk -F: '$3 == "*.vcd" { print $2 }' "$share/mime/globs2")
[ "$vcd_type" = text/x-vcd ] || failed ".vcd is '$vcd_type'"
grep -qx 'application/x-sigrok-session application/vnd.sigrok.session' "$share/mime/aliases" || failed "no alias x-sigrok-session"
for type in application/vnd.sigrok.session text/x-vcd; do
  default=$(xdg-mime query default "$type")
  [ "$default" = tavrel.desktop ] || failed "the default for $type is '$default'"
done
[ $fail -eq 0 ] && echo "ok: tavrel.desktop opens .sr ($sr_type) and .vcd ($vcd_type)"
exit $fail
