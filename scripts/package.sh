#!/usr/bin/env bash
# Builds the Debian packages of TAINOR from one commit, one for each release, each in a
# clean chroot of its release with that release's libraries:
#
#   scripts/package.sh [RELEASE ...]      (bookworm, trixie, noble, resolute; default all four)
#
# For each release the commit (HEAD, or TAINOR_COMMIT) is built twice by dpkg-buildpackage,
# in two different folders, and the two sets of .deb files must be byte for byte the same.
# Then lintian --pedantic (no error or warning allowed) and appstreamcli validate --pedantic
# run in the same chroot. The results land in build/packages/<release>/: the packages, the
# source package, lintian.txt, appstream.txt, hardening.txt and build.log. Install one with
#   sudo apt install ./build/packages/<release>/tainor_*.deb
#
# Needs root, debootstrap and the package mirrors (DEBIAN_MIRROR, UBUNTU_MIRROR); not part
# of the test command. JOBS (default 5) sets the build's parallel jobs; TAINOR_HOMEPAGE the
# homepage the package names (see debian/rules).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/chroots.sh

selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=("${releases[@]}")
for release in "${selected[@]}"; do known_release "$release"; done
need_root_and_debootstrap

commit="$(git rev-parse "${TAINOR_COMMIT:-HEAD}")"
version="$(git show "$commit:debian/changelog" | sed -n '1s/^tainor (\([^)]*\)).*/\1/p')"
stamp="$(git show "$commit:debian/changelog" | dpkg-parsechangelog -l- -STimestamp)"
maintainer="$(git show "$commit:debian/changelog" | dpkg-parsechangelog -l- -SMaintainer)"
jobs="${JOBS:-5}"
echo "Building tainor $version from commit $commit for: ${selected[*]}"

root=""
trap 'remove_chroot "$root"' EXIT

# Builds the source tree at $1 inside the chroot, for the release $2.
build_in() {
  local dir="$1" release="$2"
  # A minimal chroot has no host name: tools that take the builder's address from it
  # (equivs, dch) would make root@ of it.
  in_chroot "$root" env DEB_BUILD_OPTIONS="parallel=$jobs" DEBEMAIL="$maintainer" \
    ${TAINOR_HOMEPAGE:+TAINOR_HOMEPAGE="$TAINOR_HOMEPAGE"} \
    sh -c 'cd "$1" && dpkg-buildpackage -us -uc' build "$dir"
}

for release in "${selected[@]}"; do
  out="build/packages/$release"
  rm -rf "$out" && mkdir -p "$out"
  log="$out/build.log"
  make_base "$release"
  root="$(fresh_chroot "$release")"
  echo "== $release: build dependencies (log: $log)"

  # The same commit in two folders of different names and depths.
  first="/build/one/tainor-$version"
  second="/build/second/build/tainor-$version"
  # A changelog entry of the release's own, one minute after the newest entry, so that
  # each release's package has a version of its own and both builds keep one date.
  entry="$(printf 'tainor (%s%s) %s; urgency=medium\n\n  * Built for %s (%s).\n\n -- %s  %s\n\n' \
    "$version" "${release_suffix[$release]}" "$release" "${release_name[$release]}" "$release" \
    "$maintainer" "$(LC_ALL=C date -u -R -d "@$((stamp + 60))")")"
  for dir in "$first" "$second"; do
    mkdir -p "$root$dir"
    git archive "$commit" | tar -x -C "$root$dir"
    { printf '%s\n\n' "$entry"; cat "$root$dir/debian/changelog"; } >"$root$dir/changelog.new"
    mv "$root$dir/changelog.new" "$root$dir/debian/changelog"
  done

  in_chroot "$root" apt-get install -y -q --no-install-recommends build-essential \
    </dev/null >"$log" 2>&1
  in_chroot "$root" apt-get build-dep -y -q --no-install-recommends "$first" </dev/null >>"$log" 2>&1 ||
    { tail -n 20 "$log"; exit 1; }

  for dir in "$first" "$second"; do
    echo "== $release: dpkg-buildpackage in $dir"
    build_in "$dir" "$release" >>"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
  done

  echo "== $release: the two builds, byte for byte"
  identical=yes
  # Ubuntu's debhelper names the debug symbols' package .ddeb.
  for deb in "$root$(dirname "$first")"/*.deb "$root$(dirname "$first")"/*.ddeb; do
    [ -f "$deb" ] || continue
    name="$(basename "$deb")"
    if cmp -s "$deb" "$root$(dirname "$second")/$name"; then
      echo "identical: $name $(sha256sum <"$deb" | cut -c1-16)"
    else
      identical=no
      echo "DIFFERENT: $name" >&2
      rm -rf "$out/differ" && mkdir -p "$out/differ/one" "$out/differ/second"
      dpkg-deb -R "$deb" "$out/differ/one"
      dpkg-deb -R "$root$(dirname "$second")/$name" "$out/differ/second"
      diff -r "$out/differ/one" "$out/differ/second" >&2 || true
    fi
  done
  cp "$root$(dirname "$first")"/tainor_* "$root$(dirname "$first")"/tainor-dbgsym_* "$out/"
  [ "$identical" = yes ] || { echo "$release: the two builds differ" >&2; exit 1; }

  echo "== $release: lintian --pedantic and appstreamcli validate --pedantic"
  in_chroot "$root" apt-get install -y -q --no-install-recommends lintian appstream \
    desktop-file-utils </dev/null >>"$log" 2>&1
  changes="$(cd "$root$(dirname "$first")" && ls tainor_*.changes)"
  distribution="$(sed -n 's/^Distribution: //p' "$root$(dirname "$first")/$changes")"
  [ "$distribution" = "$release" ] ||
    { echo "$release: the .changes names the distribution $distribution" >&2; exit 1; }
  in_chroot "$root" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME=/tmp TMPDIR=/tmp lintian --pedantic -I --show-overrides \
    "$(dirname "$first")/$changes" >"$out/lintian.txt" 2>&1 || true
  in_chroot "$root" lintian --version >>"$out/lintian.txt"
  cat "$out/lintian.txt"
  in_chroot "$root" sh -c 'dpkg-deb -x "$1"/tainor_*_*.deb /tmp/unpacked &&
    appstreamcli --version &&
    appstreamcli validate --pedantic --no-net /tmp/unpacked/usr/share/metainfo/*.xml &&
    desktop-file-validate /tmp/unpacked/usr/share/applications/*.desktop' x \
    "$(dirname "$first")" >"$out/appstream.txt" 2>&1 || { cat "$out/appstream.txt"; exit 1; }
  cat "$out/appstream.txt"
  echo "== $release: hardening and debug symbols of each program"
  in_chroot "$root" sh -c '
    set -e
    dpkg-deb -x "$1"/tainor-dbgsym_* /tmp/unpacked
    for program in /tmp/unpacked/usr/bin/*; do
      name=${program##*/}
      id=$(readelf -nW "$program" | sed -n "s/.*Build ID: \([0-9a-f]*\).*/\1/p")
      readelf -hW "$program" | grep -q "Type:.*DYN" || { echo "$name: not PIE"; exit 1; }
      readelf -lW "$program" | grep -q GNU_RELRO || { echo "$name: no RELRO"; exit 1; }
      readelf -dW "$program" | grep -Eq "BIND_NOW|FLAGS_1.*NOW" || { echo "$name: no BIND_NOW"; exit 1; }
      readelf -sW --dyn-syms "$program" | grep -q __stack_chk_fail || { echo "$name: no stack protector"; exit 1; }
      ! readelf -SW "$program" | grep -q "\.comment" || { echo "$name: a .comment section"; exit 1; }
      debug=/tmp/unpacked/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
      [ -f "$debug" ] || { echo "$name: no debug symbols for build id $id"; exit 1; }
      fortified=$(readelf -sW --dyn-syms "$program" | grep -oE "__[a-z0-9_]+_chk(@|\$)" | tr -d @ | sort -u | tr "\n" " ")
      echo "$name: PIE, full RELRO, BIND_NOW, stack protector, no .comment, debug symbols in ${debug#/tmp/unpacked}; fortified calls: ${fortified:-none}"
    done' x "$(dirname "$first")" >"$out/hardening.txt" 2>&1 || { cat "$out/hardening.txt"; exit 1; }
  cat "$out/hardening.txt"
  if grep -E '^[EW]: ' "$out/lintian.txt"; then
    echo "$release: lintian reports errors or warnings" >&2
    exit 1
  fi
  remove_chroot "$root"
  root=""
  ls -l "$out"/*.deb
done
echo "Packages built, each twice alike: ${selected[*]} (build/packages/<release>/)"
