#!/usr/bin/env bash
# Builds TAINOR for 64-bit Windows on Debian 12 with MinGW-w64, and tests it under Wine:
#
#   scripts/windows.sh build      Qt for Windows if the cache lacks it, then the whole tree
#                                 (build/windows/, the `windows` preset)
#   scripts/windows.sh test       build, then every test under Wine (own prefix, own mount
#                                 namespace, own X display, the windows' fonts), and the road
#                                 through tainor.exe; arguments after it go to ctest (-R …)
#   scripts/windows.sh package    build, then in build/windows/packages/ the installer
#                                 tainor-<version>-setup.exe and tainor-<version>-portable.zip
#                                 (scripts/windows-package.sh), and their check under Wine
#   scripts/windows.sh check      the check of the packages made, alone
#   scripts/windows.sh qt         only Qt for Windows, into the cache
#
# Qt for Windows is built once from Debian's own qt6-base source, of the version the system's
# Qt host tools have, and kept outside the clone in
# ${TAINOR_WINDOWS_CACHE:-${XDG_CACHE_HOME:-~/.cache}/tainor-windows}/qt-<version>-<recipe>, where
# <recipe> is a hash of the toolchain and configure line below: any change builds it again.
# JOBS (default: the processors, at most 8) sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"

cache="${TAINOR_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tainor-windows}"
jobs="${JOBS:-$(nproc)}"
[ "$jobs" -le 8 ] || jobs=8
target=x86_64-w64-mingw32
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 nsis
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n cmake ninja-build dpkg-dev
  googletest fonts-wine fonts-liberation fonts-dejavu-core xvfb xauth openbox xdotool x11-xkb-utils
  scrot python3 util-linux
)

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing missing packages: ${missing[*]}"
  $sudo apt-get update -q -o DPkg::Lock::Timeout=900
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=900 \
    --no-install-recommends "${missing[@]}" </dev/null
}

# The toolchain Qt is built with: the posix thread model (std::thread and std::mutex need it).
qt_toolchain='set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)'
# Core, Gui, Widgets, the windows platform plugin and styles, and QtTest, as shared
# libraries. No ICU (the code page table comes from Windows itself), no OpenGL.
# Debian's +dfsg source drops the Wintab headers, hence no tablet events.
qt_configure=(
  -release -shared -xplatform win32-g++ -qt-host-path /usr -nomake tests -nomake examples
  -no-opengl -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -no-dbus -no-icu
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
  -no-feature-xml -no-feature-tabletevent -feature-testlib
)
qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)"
qt_recipe="$(printf '%s\n' "$qt_toolchain" "${qt_configure[@]}" "$(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null)" |
  sha256sum | cut -c1-12)"
qt_prefix="$cache/qt-${qt_version//[^A-Za-z0-9.+-]/_}-$qt_recipe"

# A deb-src entry for each of the machine's own Debian archives, in a private apt state, so
# that the system's sources and lists stay as they are.
fetch_qt_source() {
  local work="$1" lists="$1/apt/lists" list="$1/apt/sources.list"
  mkdir -p "$lists/partial" "$1/apt/cache/archives/partial"
  : >"$list"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\)[[:space:]]\+\([^[:space:]]\+\).*/deb-src \1\2 \3 main/p' "$f" |
      grep -E 'debian' >>"$list" || true
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v RS= '/(^|\n)Types:[^\n]*deb/ && /debian/ {
        uris = ""; suites = ""; keys = ""
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", lines[i]); uris = lines[i] }
          if (lines[i] ~ /^Suites:/) { sub(/^Suites:[ \t]*/, "", lines[i]); suites = lines[i] }
          if (lines[i] ~ /^Signed-By:/) { sub(/^Signed-By:[ \t]*/, "", lines[i]); keys = lines[i] }
        }
        split(uris, u, /[ \t]+/); split(suites, s, /[ \t]+/)
        for (a in u) for (b in s) if (u[a] != "" && s[b] != "")
          printf "deb-src %s%s %s main\n", (keys != "" ? "[signed-by=" keys "] " : ""), u[a], s[b]
      }' "$f" >>"$list"
  done
  [ -s "$list" ] || { echo "No Debian archive in the machine's apt sources" >&2; exit 1; }
  local apt=(apt-get -q -o Dir::Etc::SourceList="$list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$lists" -o Dir::Cache="$1/apt/cache" -o Debug::NoLocking=1)
  "${apt[@]}" update >"$1/apt.log" 2>&1 || { cat "$1/apt.log"; exit 1; }
  (cd "$work" && "${apt[@]}" source --download-only "qt6-base=$qt_version") >>"$1/apt.log" 2>&1 ||
    { cat "$1/apt.log"; exit 1; }
}

build_qt() {
  [ -f "$qt_prefix/.complete" ] && return 0
  [ -n "$qt_version" ] || { echo "qt6-base-dev is not installed" >&2; exit 1; }
  echo "== Qt $qt_version for Windows (recipe $qt_recipe) into $qt_prefix"
  local start=$SECONDS
  mkdir -p "$cache"
  rm -rf "$cache"/qt-build.*  # what a build that stopped left
  local work
  work="$(mktemp -d "$cache/qt-build.XXXXXX")"
  fetch_qt_source "$work"
  (cd "$work" && dpkg-source -q -x qt6-base_*.dsc src) >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
  printf '%s\n' "$qt_toolchain" >"$work/toolchain.cmake"
  mkdir -p "$work/build"
  rm -rf "$qt_prefix"
  (cd "$work/build" && ../src/configure -prefix "$qt_prefix" "${qt_configure[@]}" -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$work/configure.log" 2>&1 ||
    { tail -n 40 "$work/configure.log"; exit 1; }
  nice cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 ||
    { grep -m 20 -B 2 -A 10 'FAILED\|error:' "$work/build.log"; exit 1; }
  cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log"; exit 1; }
  # Qt's own texts in other languages (the file dialogs, the text boxes' menus), from
  # Debian's qt6-translations-l10n of the same version: the same files on every system.
  mkdir -p "$qt_prefix/translations"
  cp /usr/share/qt6/translations/qtbase_*.qm "$qt_prefix/translations/"
  echo "$qt_version $qt_recipe" >"$qt_prefix/.complete"
  rm -rf "$work"
  echo "== Qt for Windows built in $((SECONDS - start)) s"
}

build_dir="$source_dir/build/windows"
# The release's time (debian/changelog) as every time the build writes into its files (Qt's
# resource compiler, strip), so that the same commit gives the same programs and packages.
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)}"
export SOURCE_DATE_EPOCH

# The tree for Windows, with the cached Qt, in build/windows/ (the `windows` preset).
build_tree() {
  export TAINOR_WINDOWS_QT="$qt_prefix"
  # A build folder made with another Qt for Windows starts afresh.
  if [ -f "$build_dir/CMakeCache.txt" ] &&
    ! grep -qxF "TAINOR_WINDOWS_QT:PATH=$qt_prefix" "$build_dir/CMakeCache.txt"; then
    rm -rf "$build_dir"
  fi
  echo "== configure (preset windows)"
  mkdir -p "$source_dir/build"
  cmake --preset windows -DTAINOR_WINDOWS_QT="$qt_prefix" >"$source_dir/build/windows-configure.log" 2>&1 ||
    { cat "$source_dir/build/windows-configure.log"; exit 1; }
  grep -E '^-- (Windows|Linux only)|not built for Windows' "$source_dir/build/windows-configure.log" || true
  echo "== build (preset windows)"
  nice cmake --build --preset windows -j "$jobs"
}

# The fonts the windows name, as Windows has them: Wine's own Tahoma (Debian does not offer it
# to programs), and metric-compatible stand-ins for Times New Roman and Comic Sans MS.
fonts=(
  "Tahoma (TrueType)=/usr/share/wine/fonts/tahoma.ttf"
  "Tahoma Bold (TrueType)=/usr/share/wine/fonts/tahomabd.ttf"
  "Liberation Serif (TrueType)=/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"
  "Liberation Serif Bold (TrueType)=/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf"
  "Liberation Sans (TrueType)=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
  "DejaVu Sans (TrueType)=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
)
font_replacements=("Times New Roman=Liberation Serif" "Comic Sans MS=DejaVu Sans")

# A Wine prefix of the build's own, made once: the fonts above copied and registered, font
# smoothing off (Wine's Tahoma loses strokes at 16 px otherwise), a caret that does not
# blink (the desktop test waits for a still screen).
prefix_registry() {
  local entry
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\n'
  for entry in "${fonts[@]}"; do printf '"%s"="%s"\n' "${entry%%=*}" "$(basename "${entry#*=}")"; done
  printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
  for entry in "${font_replacements[@]}"; do printf '"%s"="%s"\n' "${entry%%=*}" "${entry#*=}"; done
  printf '\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"FontSmoothing"="0"\n"CursorBlinkRate"="-1"\n'
}

make_prefix() {
  local prefix="$1" registry entry
  registry="$(prefix_registry)"
  [ "$(cat "$prefix/.tainor-ready" 2>/dev/null)" = "$(printf '%s' "$registry" | sha256sum)" ] && return 0
  echo "== Wine prefix $prefix"
  rm -rf "$prefix"
  mkdir -p "$prefix"
  WINEPREFIX="$prefix" "$wine" wineboot --init >"$prefix.log" 2>&1 || { cat "$prefix.log"; exit 1; }
  for entry in "${fonts[@]}"; do cp "${entry#*=}" "$prefix/drive_c/windows/Fonts/"; done
  printf '%s\n' "$registry" >"$prefix/drive_c/tainor.reg"
  WINEPREFIX="$prefix" "$wine" regedit /S 'C:\tainor.reg' >>"$prefix.log" 2>&1 ||
    { cat "$prefix.log"; exit 1; }
  WINEPREFIX="$prefix" "$wineserver" -w
  printf '%s' "$registry" | sha256sum >"$prefix/.tainor-ready"
}

# Inside a mount namespace of its own: Wine stats every mount when a file dialog looks at a
# volume, and a FUSE mount that does not answer would hang it; here none is left.
detach_fuse() {
  local mount
  awk '$3 ~ /^fuse/ {print $2}' /proc/self/mounts | sort -r | while read -r mount; do
    umount -l "$(printf '%b' "$mount")" 2>/dev/null || true
  done
}

# Windows' own file dialogs cannot be made under Wine without a display: the tests run on an
# X display of their own (Xvfb picks a free number), every Wine process of the run on the
# same one (the prefix's desktop process draws through the display of the first).
start_display() {
  local number_file="$1/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" \
    >"$1/xvfb.log" 2>&1 &
  display_pid=$!
  local tries=0
  until [ -s "$number_file" ]; do
    tries=$((tries + 1))
    [ $tries -le 100 ] && kill -0 $display_pid 2>/dev/null || { cat "$1/xvfb.log"; exit 1; }
    sleep 0.1
  done
  export DISPLAY=":$(cat "$number_file")"
}

test_in_namespace() {
  detach_fuse
  export WINEPREFIX="$build_dir/wine-prefix" WINEDEBUG=-all LANG=ru_RU.UTF-8
  make_prefix "$WINEPREFIX"
  local display_folder
  display_folder="$(mktemp -d)"
  start_display "$display_folder"
  echo "== tests under Wine (preset windows, display $DISPLAY)"
  local code=0
  ctest --preset windows -j "$jobs" "$@" || code=$?
  # What was skipped, and why: font-dependent tests under Wine, Linux-only ones.
  awk '/^SKIP +:/ { print "  " $0 } /: Skipped$/ { getline; print "  SKIP (gtest): " $0 }' \
    "$build_dir/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u || true
  "$wineserver" -k 2>/dev/null || true
  kill $display_pid 2>/dev/null || true
  wait $display_pid 2>/dev/null || true
  rm -rf "$display_folder"
  return $code
}

in_namespace() {
  local share=(unshare --mount)
  [ "$(id -u)" -eq 0 ] || share=(unshare --mount --map-root-user)
  "${share[@]}" -- "$0" "$@"
}

run_tests() { in_namespace in-namespace "$@"; }

# The packages of the build, and their check under Wine in a prefix of its own.
make_packages() { "$source_dir/scripts/windows-package.sh" make "$build_dir" "$qt_prefix"; }
check_packages() { in_namespace in-namespace-check; }

case "${1:-}" in
  qt) install_packages; build_qt ;;
  build) install_packages; build_qt; build_tree ;;
  test) shift; install_packages; build_qt; build_tree; run_tests "$@" ;;
  in-namespace) shift; export TAINOR_WINDOWS_QT="$qt_prefix"; test_in_namespace "$@" ;;
  in-namespace-check) detach_fuse; "$source_dir/scripts/windows-package.sh" check "$build_dir" ;;
  package) install_packages; build_qt; build_tree; make_packages; check_packages ;;
  check) install_packages; check_packages ;;
  *) echo "usage: $0 build | test | package | check | qt" >&2; exit 2 ;;
esac
