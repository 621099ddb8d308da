#!/usr/bin/env bash
# Installs the Debian packages TAINOR needs, skipping those already installed. Works as
# root or as a user with sudo, on Debian 12, Debian 13, Ubuntu 24.04 and Ubuntu 26.04: every
# name below exists unversioned on all four (libclang-rt-dev, not libclang-rt-14-dev). The
# test set-up also generates the locale ru_RU.UTF-8.
#
#   scripts/setup.sh            what building and running need (scripts/start.sh)
#   scripts/setup.sh test       that and what the tests add (scripts/test.sh)
#   scripts/setup.sh package    what building and checking the packages in chroots needs
#                               (scripts/package.sh, scripts/check-package.sh)
set -euo pipefail

# Building the programs and running them, on a desktop or on a virtual X display.
run_packages=(
  cmake g++ make file
  libicu-dev gettext
  qt6-base-dev qt6-qpa-plugins libxcb1-dev
  xvfb xauth
  fonts-liberation fonts-wine
  qt6-translations-l10n
)

# What the tests add: test libraries, the sanitizers and fuzzers, the formatting check,
# the desktop and screen-reader tools, the metainfo validators, the file tools of the
# text-file tests (ACLs, attributes, a loop-mounted file system shut down, setpriv), and
# the shell check of the bash completion.
test_packages=(
  libgtest-dev libbenchmark-dev
  clang-format clang libclang-rt-dev
  openbox x11-utils xdotool xclip dbus at-spi2-core python3 python3-pyatspi
  orca speech-dispatcher weston qt6-wayland qt6ct
  appstream desktop-file-utils
  fonts-dejavu-core fonts-noto-color-emoji
  locales
  acl attr xfsprogs e2fsprogs util-linux
  shellcheck
)

# What scripts/package.sh and scripts/check-package.sh need on this machine: the packages
# are built and checked in chroots of each release, which get their own build dependencies.
package_packages=(
  debootstrap debian-archive-keyring dpkg-dev git
)

# Building and running need none of the recommended packages (about 220 packages instead of
# 320 on a minimal Debian 12); the test tools are installed as they are usually installed.
no_recommends=--no-install-recommends
case "${1:-run}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}"); no_recommends= ;;
  package) packages=("${package_packages[@]}") ;;
  *) echo "usage: $0 [run | test | package]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  $sudo apt-get update -q -o DPkg::Lock::Timeout=900
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=900 \
    ${no_recommends} "${missing[@]}" </dev/null
fi

# The tests read the Russian messages of tainor-cli under ru_RU.UTF-8, which a system set
# up in another language does not have. It is kept in /etc/locale.gen, so that a later
# locale-gen keeps it.
if [ "${1:-run}" = test ] && ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
  echo "Generating the locale ru_RU.UTF-8"
  if [ -f /etc/locale.gen ] && ! grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen; then
    $sudo sed -i '$a ru_RU.UTF-8 UTF-8' /etc/locale.gen
  fi
  aliases=()
  [ -f /usr/share/locale/locale.alias ] && aliases=(-A /usr/share/locale/locale.alias)
  $sudo localedef -i ru_RU -c -f UTF-8 "${aliases[@]}" ru_RU.UTF-8
fi
