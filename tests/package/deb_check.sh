#!/usr/bin/env bash
# Checks of the Debian package, one per ctest test. "build" makes the .deb with cpack from the
# build folder into BUILD/package-test and unpacks it there (dpkg -x); the other checks read it.
#   deb_check.sh CHECK BUILD_DIR VERSION "ICON_SIZES"
#   CHECK: build | files | run | lintian | appstream | desktop | icons | scripts
set -euo pipefail
check=$1
build=$(cd "$2" && pwd)
version=$3
icon_sizes=$4
readme=$(dirname "$0")/../../README.md
work=$build/package-test
root=$work/root
fail() { echo "FAIL: $*" >&2; exit 1; }
# Whether the build folder defines a target (tavrel-cli is built only where its parts are).
has_target() { ninja -C "$build" -t query "$1" >/dev/null 2>&1; }

if [ "$check" = build ]; then
  rm -rf "$work"
  mkdir -p "$work"
  targets=(tavrel tavrel_package_docs)
  has_target tavrel-cli && targets+=(tavrel-cli)
  has_target tavrel-decode && targets+=(tavrel-decode)
  ninja -C "$build" "${targets[@]}" >"$work/build.log" || { cat "$work/build.log"; fail "build"; }
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
  debs=("$work"/tavrel_*.deb)
  [ -f "${debs[0]}" ] || fail "no .deb in $work"
  dpkg -x "${debs[0]}" "$root"
  dpkg-deb -e "${debs[0]}" "$work/control"
  echo "built ${debs[0]##*/}"
  exit 0
fi

deb=$(ls "$work"/tavrel_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] && [ -d "$root" ] || fail "no unpacked package: run the check 'build' first"

case $check in
files)
  expected=$work/expected-files
  {
    echo usr/bin/tavrel
    echo usr/lib/udev/rules.d/60-tavrel-logic-analyzer.rules
    echo usr/share/applications/tavrel.desktop
    echo usr/share/doc/tavrel/changelog.Debian.gz
    echo usr/share/doc/tavrel/copyright
    echo usr/share/icons/hicolor/scalable/apps/tavrel.svg
    for size in $icon_sizes; do echo "usr/share/icons/hicolor/${size}x${size}/apps/tavrel.png"; done
    echo usr/share/metainfo/org.tavrel.Tavrel.metainfo.xml
    echo usr/share/mime/packages/tavrel.xml
    echo usr/share/tavrel/udev/61-tavrel-logic-analyzer-plugdev.rules
    # Each program's man page, where the source has it.
    for page in tavrel tavrel-cli; do
      [ -f "$(dirname "$0")/../../packaging/man/$page.1" ] && echo "usr/share/man/man1/$page.1.gz"
    done
    if has_target tavrel-cli; then echo usr/bin/tavrel-cli; echo usr/share/bash-completion/completions/tavrel-cli; fi
    # The decoder process, in the program's private libexec folder, where it is built.
    libexecdir=$(sed -n 's/^CMAKE_INSTALL_LIBEXECDIR:PATH=//p' "$build/CMakeCache.txt")
    if has_target tavrel-decode; then
      echo "usr/${libexecdir:-libexec}/tavrel/tavrel-decode"
    fi
  } | sort >"$expected"
  (cd "$root" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$work/files"
  diff -u "$expected" "$work/files" || fail "the package's files differ from the expected list (- expected, + packaged)"
  for f in "$root"/usr/bin/* "$root"/usr/libexec/tavrel/*; do [ -x "$f" ] || fail "${f#$root/} is not executable"; done
  echo "ok: $(wc -l <"$work/files") files as expected"
  ;;
run)
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/tavrel" --version) || fail "tavrel --version failed"
  [ "$out" = "tavrel $version" ] || fail "tavrel --version printed '$out'"
  echo "ok: $out"
  if [ -e "$root/usr/bin/tavrel-cli" ]; then
    out=$("$root/usr/bin/tavrel-cli" --version) || fail "tavrel-cli --version failed"
    grep -q "$version" <<<"$out" || fail "tavrel-cli --version printed '$out'"
    echo "ok: $out"
    # Decoding starts the packaged decoder process, not the one of the build tree, and only that
    # process loads the decoder library. (The loader's log of each process goes to a file of its own.)
    helper=$(cd "$root" && find . -name tavrel-decode -type f | sed 's|^\./||')
    idle=$work/idle.bin
    head -c 32768 /dev/zero | tr '\0' '\377' >"$idle"
    rm -f "$work"/loader.*
    LD_DEBUG=files LD_DEBUG_OUTPUT=$work/loader "$root/usr/bin/tavrel-cli" decode "$idle" --samplerate 1000000 -P uart:rx=D1 \
      >/dev/null 2>"$work/decode.err" || fail "the packaged tavrel-cli does not decode: $(cat "$work/decode.err")"
    grep -q "needed by $root/$helper " "$work"/loader.* || fail "the packaged tavrel-cli did not start $helper"
    ! grep -h "needed by $root/usr/bin/tavrel-cli " "$work"/loader.* | grep -E 'libsigrokdecode|libpython' ||
      fail "the packaged tavrel-cli loads the decoder library itself"
    echo "ok: the packaged tavrel-cli decodes with its own decoder process"
  fi
  ;;
lintian)
  lintian --allow-root "$deb" >"$work/lintian.txt" 2>&1 || true
  cat "$work/lintian.txt"
  ! grep -q '^E:' "$work/lintian.txt" || fail "lintian reports errors"
  # Every warning left is one the README explains.
  for tag in $(sed -n 's/^W: [^ ]* \([a-z0-9-]*\).*/\1/p' "$work/lintian.txt" | sort -u); do
    grep -q "\`$tag\`" "$readme" || fail "lintian warning $tag is not explained in README.md"
  done
  echo "ok: no lintian errors, every warning explained"
  ;;
appstream)
  appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
  ;;
desktop)
  desktop-file-validate "$root/usr/share/applications/tavrel.desktop"
  echo "ok: desktop entry valid"
  ;;
icons)
  for size in $icon_sizes; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/tavrel.png
    file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
  done
  echo "ok: PNG icons at $icon_sizes"
  ;;
scripts)
  # The udev rule takes effect at installation, without failing where udev does not run.
  post=$work/control/postinst
  [ -x "$post" ] || fail "no executable postinst"
  grep -q 'udevadm control --reload-rules' "$post" || fail "postinst does not reload the udev rules"
  sh -n "$post" || fail "postinst is not valid sh"
  # Run here (a container without udev): it must succeed.
  "$post" configure || fail "postinst configure failed"
  # Its counterpart on removal, and no ldconfig: the only library is the private session module.
  postrm=$work/control/postrm
  [ -x "$postrm" ] || fail "no executable postrm"
  sh -n "$postrm" || fail "postrm is not valid sh"
  "$postrm" remove || fail "postrm remove failed"
  ! grep -v "^ *#" "$post" "$postrm" | grep -q ldconfig || fail "a maintainer script calls ldconfig"
  # Man pages are compressed.
  if [ -d "$root/usr/share/man" ]; then
    ! find "$root/usr/share/man" -type f ! -name '*.gz' | grep . || fail "uncompressed man pages"
  fi
  echo "ok: postinst, postrm and man pages"
  ;;
*) fail "unknown check $check" ;;
esac
