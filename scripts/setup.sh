#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need. Safe to run again:
# it only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-svg-dev libusb-dev
  umockdev libumockdev-dev libglib2.0-dev
  googletest libgtest-dev libbenchmark-dev
  fonts-noto-cjk xvfb xauth
  clang libclang-rt-14-dev valgrind time ccache
  libzip-dev zipcmp libsigrokdecode-dev sigrok-cli gtkwave
  lintian appstream desktop-file-utils dpkg-dev file xdotool
  libxcb1-dev librsvg2-bin x11-utils libx11-dev
  xdg-utils shared-mime-info bash-completion
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
