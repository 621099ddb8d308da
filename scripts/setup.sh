#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing TAINOR need,
# skipping those already installed. Works as root or as a user with sudo.
set -euo pipefail

packages=(
  cmake g++ make dpkg-dev
  libicu-dev
  qt6-base-dev qt6-qpa-plugins
  libgtest-dev libbenchmark-dev
  clang-format clang libclang-rt-14-dev
  xvfb xauth
  openbox x11-utils xdotool dbus at-spi2-core python3 python3-pyatspi
  appstream desktop-file-utils
  fonts-dejavu-core fonts-liberation fonts-wine
  qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing missing packages: ${missing[*]}"
$sudo apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" </dev/null
