#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian 12 (a debootstrap chroot) with apt, starts
# the installed tainor on a virtual X display and checks that its main window appears.
# Needs root, debootstrap and the network; takes a few minutes.
#
#   scripts/check-package.sh [package.deb] [mirror]
#
# The package defaults to build/package/tainor_*.deb (scripts/package.sh), the mirror to
# http://deb.debian.org/debian. The chroot lives in a temporary folder and is removed at
# the end; a screenshot of the window is left in build/package/installed-window.xwd.
set -euo pipefail
cd "$(dirname "$0")/.."

deb="${1:-$(ls build/package/tainor_*.deb 2>/dev/null | head -n 1)}"
mirror="${2:-http://deb.debian.org/debian}"
[ -f "$deb" ] || { echo "no package: run scripts/package.sh first" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "needs debootstrap (apt-get install debootstrap)" >&2; exit 2; }

root="$(mktemp -d /var/tmp/tainor-check.XXXXXX)"
chmod 755 "$root"  # apt drops to its own user to fetch
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "== fresh Debian 12 in $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -n 20 "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== apt-get install ./$(basename "$deb")"
in_root apt-get update -q >/dev/null
in_root apt-get install -y -q "/tmp/$(basename "$deb")" </dev/null | tail -n 3
in_root test -x /usr/bin/tainor
# What no library names, brought in by the package's own fields.
for needed in /usr/share/wine/fonts/tahoma.ttf /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf \
              /usr/share/qt6/translations/qtbase_ru.qm; do
  in_root test -f "$needed" || { echo "not installed with the package: $needed" >&2; exit 1; }
done
in_root sh -c 'ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so' >/dev/null

# Only now the tools of the check itself, so that they cannot stand in for a missing Depends.
in_root apt-get install -y -q --no-install-recommends xvfb xauth x11-utils x11-apps \
  </dev/null >/dev/null

echo "== tainor on a virtual X display"
in_root xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  tainor 2>/tmp/tainor.err &
  pid=$!
  for i in $(seq 1 40); do
    xwininfo -root -tree | grep -q "\"TAINOR\"" && break
    sleep 0.25
  done
  xwininfo -root -tree | grep "\"TAINOR\"" || { echo "no TAINOR window"; cat /tmp/tainor.err; exit 1; }
  xwd -root -silent >/tmp/window.xwd
  kill -0 "$pid" || { echo "tainor has ended"; exit 1; }
  kill "$pid"
'
cp "$root/tmp/window.xwd" "$(dirname "$deb")/installed-window.xwd"
echo "The package installs on a fresh Debian 12 and tainor shows its window."
