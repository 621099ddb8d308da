#!/usr/bin/env bash
# Proves each package built by scripts/package.sh on a fresh chroot of its own release:
#
#   scripts/check-package.sh [RELEASE ...]      (bookworm, trixie, noble, resolute; default all four)
#
# For each release: apt installs build/packages/<release>/tainor_*.deb (with what it
# recommends, as a user installs it) and the sizes it pulls in are kept; the files that no
# library names (fonts, translations, Qt's X11 plugin) must be there; only then the tools of
# the check are installed, so that they cannot stand in for a missing Depends. The installed
# tainor answers --version without a display and shows its window "TAINOR" under Xvfb (a
# screenshot is kept); tainor-cli enciphers and deciphers a text with each cipher back to
# itself; `man tainor tainor-cli` shows both pages. Then tainor is purged and autoremove takes
# what it pulled in: none of its files may stay, no package may be lost, and every package
# or file that stays is shown (what the base system's own packages keep once they came in).
# Results in build/packages/<release>/: check.txt, installed-window.png (or .xwd).
#
# Needs root, debootstrap and the package mirrors; not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/chroots.sh

selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=("${releases[@]}")
for release in "${selected[@]}"; do
  known_release "$release"
  ls "build/packages/$release"/tainor_*_*.deb >/dev/null 2>&1 ||
    { echo "no package for $release: run scripts/package.sh $release first" >&2; exit 2; }
done
need_root_and_debootstrap

root=""
trap 'remove_chroot "$root"' EXIT

# Every file of the chroot but those that change by themselves (apt's lists and caches,
# logs, dpkg's backups and package records, /run, the check's own /tmp), one path a line.
files_of() {
  (cd "$1" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./run -o -path ./var/cache \
      -o -path ./var/log -o -path ./var/lib/apt -o -path ./root \) -prune -o -print |
    grep -v -E '^\./var/lib/dpkg/(.*-old|triggers/.*|lock.*|info/.*)$' | sort)
}

for release in "${selected[@]}"; do
  out="build/packages/$release"
  report="$out/check.txt"
  deb="$(ls "$out"/tainor_*_*.deb)"
  make_base "$release"
  root="$(fresh_chroot "$release")"
  cp "$deb" "$root/tmp/"
  pkg="/tmp/$(basename "$deb")"
  # Everything below goes to the screen and to the report.
  exec > >(tee "$report") 2>&1
  echo "== $release (${release_name[$release]}): apt install ./$(basename "$deb")"
  in_chroot "$root" apt-get update -q >/dev/null
  in_chroot "$root" dpkg-query -W -f='${Package}\n' | sort >"$root/tmp/packages-before"
  files_of "$root" >"$root/tmp/files-before"
  used_before="$(du -skx "$root" | cut -f1)"
  # What the check's tools would bring into the fresh chroot, to take them out again by name.
  tools=(xvfb xauth x11-utils x11-apps man-db)
  in_chroot "$root" apt-get install -s --no-install-recommends "${tools[@]}" </dev/null |
    sed -n 's/^Inst \([^ ]*\) .*/\1/p' >"$root/tmp/tool-packages"
  echo "without what it recommends, it would bring in:"
  in_chroot "$root" apt-get install -s --no-install-recommends "$pkg" </dev/null |
    grep -E 'newly installed'
  echo "with what it recommends (apt's default):"
  in_chroot "$root" apt-get install -y "$pkg" </dev/null >"$root/tmp/install.log" 2>&1 ||
    { cat "$root/tmp/install.log"; exit 1; }
  grep -E 'newly installed|^Need to get|^After this operation' "$root/tmp/install.log"
  in_chroot "$root" dpkg-query -L tainor | sort >"$root/tmp/tainor-files"
  in_chroot "$root" apt-get clean
  used_after="$(du -skx "$root" | cut -f1)"
  echo "disk used by the chroot: $((used_before / 1024)) MiB before, $((used_after / 1024)) MiB after"
  in_chroot "$root" dpkg-query -W -f='${Version}\n' tainor | sed 's/^/installed version: /'
  in_chroot "$root" dpkg-query -W -f='${Depends}\n' tainor | sed 's/^/Depends: /'

  # What no library names, brought in by the package's own fields.
  for needed in /usr/share/wine/fonts/tahoma.ttf \
                /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf \
                /usr/share/qt6/translations/qtbase_ru.qm; do
    in_chroot "$root" test -f "$needed" || { echo "not installed with the package: $needed"; exit 1; }
  done
  in_chroot "$root" sh -c 'ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so' >/dev/null

  echo "== without a display"
  in_chroot "$root" tainor --version
  in_chroot "$root" tainor --help | head -n 1
  in_chroot "$root" tainor-cli --version

  echo "== tainor-cli round trips"
  # One line: the square drops line breaks, as it drops every character outside its cells.
  printf 'Съешь же ещё этих мягких французских булок, да выпей чаю! The quick brown fox, 1234.' \
    >"$root/tmp/text.txt"
  for cipher in atbash caesar "keyed --key 7" "keyed --key -100000" square; do
    # shellcheck disable=SC2086  # the cipher's words are options
    in_chroot "$root" sh -c "tainor-cli encrypt --cipher $cipher /tmp/text.txt -o /tmp/enc.txt &&
      tainor-cli decrypt --cipher $cipher /tmp/enc.txt -o /tmp/dec.txt &&
      ! cmp -s /tmp/text.txt /tmp/enc.txt && cmp /tmp/text.txt /tmp/dec.txt" ||
      { echo "round trip failed: $cipher"; exit 1; }
    echo "$cipher: $(head -c 40 "$root/tmp/enc.txt" | tr '\n' ' ')… and back"
  done
  in_chroot "$root" sh -c 'tainor-cli encrypt --cipher keyed --key 7 --to cp1251 /tmp/text.txt |
    tainor-cli decrypt --cipher keyed --key 7 --from cp1251 | cmp - /tmp/text.txt'
  echo "keyed through CP1251 and back"

  # Only now the tools of the check itself.
  in_chroot "$root" apt-get install -y -q --no-install-recommends "${tools[@]}" </dev/null >/dev/null 2>&1
  echo "== man tainor tainor-cli"
  in_chroot "$root" env MANPAGER=cat MANWIDTH=80 man tainor tainor-cli >"$root/tmp/man.txt"
  grep -E '^TAINOR(-CLI)?\(1\)|TAINOR [0-9.]+ +[0-9]{4}-[0-9]{2}-[0-9]{2}' "$root/tmp/man.txt"
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT BUGS "SEE ALSO"; do
    [ "$(grep -c "^$heading\$" "$root/tmp/man.txt")" -eq 2 ] ||
      { echo "not in both man pages: $heading"; exit 1; }
  done
  echo "both pages have NAME, SYNOPSIS, DESCRIPTION, OPTIONS, ENVIRONMENT, BUGS, SEE ALSO"

  echo "== tainor on a virtual X display"
  in_chroot "$root" xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    tainor 2>/tmp/tainor.err &
    pid=$!
    for i in $(seq 1 80); do
      xwininfo -root -tree | grep -q "\"TAINOR\": (\"tainor\"" && break
      sleep 0.25
    done
    xwininfo -root -tree | grep "\"TAINOR\": (\"tainor\"" || { echo "no TAINOR window"; cat /tmp/tainor.err; exit 1; }
    sleep 1
    xwd -root -silent >/tmp/window.xwd
    kill -0 "$pid" || { echo "tainor has ended"; exit 1; }
    kill "$pid"
  '
  if convert -version 2>/dev/null | grep -q ImageMagick; then
    convert "$root/tmp/window.xwd" "$out/installed-window.png"
  else
    cp "$root/tmp/window.xwd" "$out/installed-window.xwd"
  fi

  echo "== apt purge tainor and the check's tools, apt autoremove --purge"
  # shellcheck disable=SC2046  # one package a word
  in_chroot "$root" apt-get purge -y -q tainor $(cat "$root/tmp/tool-packages") \
    </dev/null >/dev/null 2>&1
  in_chroot "$root" apt-get autoremove --purge -y -q </dev/null >/dev/null 2>&1
  in_chroot "$root" apt-get clean
  in_chroot "$root" dpkg-query -W -f='${Package}\n' | sort >"$root/tmp/packages-after"
  files_of "$root" >"$root/tmp/files-after"
  comm -13 "$root/tmp/packages-before" "$root/tmp/packages-after" >"$root/tmp/packages-new"
  comm -23 "$root/tmp/packages-before" "$root/tmp/packages-after" >"$root/tmp/packages-lost"
  if [ -s "$root/tmp/packages-lost" ]; then
    echo "packages lost:"; cat "$root/tmp/packages-lost"; exit 1
  fi
  if grep -x 'tainor.*' "$root/tmp/packages-new"; then
    echo "still installed (above)"; exit 1
  fi
  if [ -s "$root/tmp/packages-new" ]; then
    # A minimal chroot lacks what every installed system has (systemd, dbus, adduser); once
    # the recommended packages brought them, the base's own packages keep them (apt Depends
    # on adduser, Recommends ca-certificates; libdbus-1-3 Recommends dbus ...).
    echo "kept by the base system's own dependencies and recommendations, not by tainor:"
    tr '\n' ' ' <"$root/tmp/packages-new"; echo
  fi
  while read -r path; do
    if [ -e "$root$path" ] && [ ! -d "$root$path" ]; then
      echo "left of the package: $path"; exit 1
    fi
  done <"$root/tmp/tainor-files"
  comm -23 "$root/tmp/files-before" "$root/tmp/files-after" >"$root/tmp/files-lost"
  if grep -v -E '^\./etc/' "$root/tmp/files-lost"; then
    echo "files lost (above)"; exit 1
  fi
  if [ -s "$root/tmp/files-lost" ]; then
    # Ubuntu's tzdata takes /etc/localtime with it when it is purged.
    echo "removed by the purge scripts of the system packages that came and went:"
    tr '\n' ' ' <"$root/tmp/files-lost"; echo
  fi
  # New paths that no installed package owns: left behind by someone.
  comm -13 "$root/tmp/files-before" "$root/tmp/files-after" | sed 's/^\.//' >"$root/tmp/files-new"
  in_chroot "$root" sh -c 'while read -r path; do
      [ -d "$path" ] && [ ! -L "$path" ] && continue
      # dpkg-query -S takes a pattern: escape what it would read as one.
      pattern=$(printf "%s" "$path" | sed "s/[][\\\\*?]/\\\\&/g")
      dpkg-query -S "$pattern" >/dev/null 2>&1 || echo "$path"
    done </tmp/files-new' >"$root/tmp/files-orphaned"
  if grep -E '^/(usr|opt|srv|home)/|tainor' "$root/tmp/files-orphaned"; then
    echo "files left that no package owns (above)"; exit 1
  fi
  if [ -s "$root/tmp/files-orphaned" ]; then
    # The users, machine id and overrides that the system packages' scripts made.
    echo "made by the scripts of the system packages, owned by none:" \
      "$(wc -l <"$root/tmp/files-orphaned") paths, such as" \
      "$(head -n 8 "$root/tmp/files-orphaned" | tr '\n' ' ')"
  fi
  echo "nothing of the package is left: none of its $(wc -l <"$root/tmp/tainor-files") paths" \
    "but shared folders, $(wc -l <"$root/tmp/packages-new") of the packages it pulled in kept" \
    "by the base, no file of its own or orphaned under /usr"
  remove_chroot "$root"
  root=""
done
echo "Each package installs, starts, works and purges on its release: ${selected[*]}"
