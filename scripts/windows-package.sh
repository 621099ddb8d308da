#!/usr/bin/env bash
# The Windows packages of a Windows build (scripts/windows.sh package runs this):
#
#   scripts/windows-package.sh make  BUILD QT   the folder windows/ships.txt lists, checked for
#                                               imports nobody ships, then in BUILD/packages/
#                                               tainor-<version>-setup.exe (NSIS) and
#                                               tainor-<version>-portable.zip
#   scripts/windows-package.sh check BUILD      both under Wine, in a prefix of its own: the
#                                               setup installed silently per machine and per
#                                               user, the program started and its window found,
#                                               the companion run, the version information
#                                               read, the uninstaller leaving nothing; the zip
#                                               unpacked and started in a Cyrillic folder
#
# Both packages are the same bytes from the same commit: every file's time is the release
# date (packaging.cmake), and so is every time in the zip.
# The lists for makensis name NSIS's own variables ($INSTDIR) in single quotes.
# shellcheck disable=SC2016
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"
target=x86_64-w64-mingw32
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

fail() { echo "windows-package: $*" >&2; exit 1; }

# name=value lines the build wrote (help/CMakeLists.txt).
read_info() {
  local line
  [ -f "$1/windows-package.txt" ] || fail "$1: not a Windows build (no windows-package.txt)"
  while IFS= read -r line; do
    [ -n "$line" ] && info["${line%%=*}"]="${line#*=}"
  done <"$1/windows-package.txt"
}
declare -A info

# The source of one line of windows/ships.txt.
ship_source() {
  case "$1" in
    build/*) echo "$build/${1#build/}" ;;
    qt/*) echo "$qt/${1#qt/}" ;;
    mingw/*) "$target-g++-posix" -print-file-name="${1#mingw/}" ;;
    source/*) echo "$source_dir/${1#source/}" ;;
    *) fail "windows/ships.txt: $1: no such origin" ;;
  esac
}

shipped() { grep -v '^#' "$source_dir/windows/ships.txt" | awk 'NF == 2'; }

# Every DLL a program or library of the folder imports is shipped beside the programs (where
# Windows looks first) or is one of Windows' own.
check_imports() {
  local stage="$1" file dll bad=0
  local -A here=()
  for file in "$stage"/*.dll; do here["$(basename "${file,,}")"]=1; done
  while IFS= read -r file; do
    while IFS= read -r dll; do
      dll="${dll,,}"
      [ -n "${here[$dll]:-}" ] && continue
      grep -v '^#' "$source_dir/windows/system-dlls.txt" | while IFS= read -r pattern; do
        # shellcheck disable=SC2254
        case "$dll" in $pattern) echo yes; break ;; esac
      done | grep -q yes && continue
      echo "windows-package: ${file#"$stage"/} imports $dll, which is neither shipped (windows/ships.txt) nor Windows' own (windows/system-dlls.txt)" >&2
      bad=1
    done < <("$target-objdump" -p "$file" | sed -n 's/^\tDLL Name: //p')
  done < <(find "$stage" -type f \( -iname '*.exe' -o -iname '*.dll' \) | sort)
  [ "$bad" -eq 0 ] || exit 1
}

make_packages() {
  build="$(realpath "$1")" qt="$(realpath "$2")"
  read_info "$build"
  local version="${info[product_version]}" epoch out="$build/packages"
  epoch="${SOURCE_DATE_EPOCH:-$(date -u -d "${info[release_date]} 00:00:00" +%s)}"
  export SOURCE_DATE_EPOCH="$epoch"
  local stage="$out/tainor-$version" path origin from
  rm -rf "$out"
  mkdir -p "$stage"
  while read -r path origin; do
    from="$(ship_source "$origin")"
    [ -f "$from" ] || fail "$path: $from is missing (windows/ships.txt)"
    mkdir -p "$stage/$(dirname "$path")"
    if [ "$origin" = source/LICENSE ]; then
      sed 's/$/\r/' "$from" >"$stage/$path"  # Windows' line ends, for Notepad and NSIS
    else
      cp "$from" "$stage/$path"
    fi
  done < <(shipped)
  # Without their symbols and debug information (libstdc++ alone carries 20 MB of it); the
  # header's time becomes SOURCE_DATE_EPOCH.
  find "$stage" -type f \( -iname '*.exe' -o -iname '*.dll' \) -exec "$target-strip" --strip-unneeded {} +
  check_imports "$stage"
  find "$stage" -exec touch -h -d "@$epoch" {} +
  chmod -R u=rwX,go=rX "$stage"

  # The portable zip: one folder, TAINOR, its entries sorted, every time the release date.
  python3 - "$stage" "$out/tainor-$version-portable.zip" "$epoch" <<'PY'
import os, sys, time, zipfile
stage, zip_path, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
when = time.gmtime(epoch)[:6]
entries = []
for root, dirs, files in os.walk(stage):
    rel = os.path.relpath(root, stage)
    for d in dirs:
        entries.append((os.path.normpath(os.path.join(rel, d)) + "/", None))
    for f in files:
        entries.append((os.path.normpath(os.path.join(rel, f)), os.path.join(root, f)))
with zipfile.ZipFile(zip_path, "w") as z:
    z.writestr(zipfile.ZipInfo("TAINOR/", when), b"")
    for name, path in sorted(entries):
        info = zipfile.ZipInfo("TAINOR/" + name, when)
        info.create_system = 0  # MS-DOS attributes, as Windows' own zips have them
        if path is None:
            info.external_attr = 0x10
            z.writestr(info, b"")
        else:
            info.external_attr = 0x20
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
PY

  # The installer: its file lists from the folder, deepest folders removed first ($INSTDIR
  # is NSIS's).
  local files="$out/files.nsh" unfiles="$out/unfiles.nsh" dir rel size_kb
  : >"$files"
  : >"$unfiles"
  while IFS= read -r dir; do
    rel="${dir#"$stage"}"
    printf 'SetOutPath "$INSTDIR%s"\n' "${rel//\//\\}" >>"$files"
    find "$dir" -maxdepth 1 -type f | LC_ALL=C sort | while IFS= read -r path; do
      printf 'File "%s"\n' "$path" >>"$files"
      rel="${path#"$stage"/}"
      printf 'Delete "$INSTDIR\\%s"\n' "${rel//\//\\}" >>"$unfiles"
    done
  done < <(find "$stage" -type d | LC_ALL=C sort)
  find "$stage" -mindepth 1 -type d | LC_ALL=C sort -r | while IFS= read -r dir; do
    rel="${dir#"$stage"/}"
    printf 'RMDir "$INSTDIR\\%s"\n' "${rel//\//\\}" >>"$unfiles"
  done
  size_kb="$(du -sk --apparent-size "$stage" | cut -f1)"
  makensis -V2 -INPUTCHARSET UTF8 \
    "-DVERSION=$version" "-DPRODUCT_VERSION=$version" "-DCOMPANY=${info[company_name]}" \
    "-DCOPYRIGHT=${info[legal_copyright]}" "-DHOMEPAGE=${info[homepage]}" \
    "-DSTAGE=$stage" "-DICON=${info[icon]}" "-DFILES=$files" "-DUNFILES=$unfiles" \
    "-DSIZE_KB=$size_kb" "-DOUTFILE=$out/tainor-$version-setup.exe" \
    "$source_dir/windows/tainor.nsi" >"$out/makensis.log" 2>&1 || { cat "$out/makensis.log"; exit 1; }
  rm -f "$files" "$unfiles"
  (cd "$out" && du -sh --apparent-size "tainor-$version" tainor-*.zip tainor-*.exe &&
    sha256sum tainor-*.zip tainor-*.exe)
}

# ---- The check under Wine ------------------------------------------------------------

# Runs a Windows program in the check's prefix and waits until Wine is done with it.
run_wine() { "$wine" "$@"; }
wait_wine() { "$wineserver" -w; }

# drive_c's files, without what Wine itself keeps changing (temporary files, its own logs).
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -path './users/*/Temp' -prune -o \
    -path './users/*/AppData/Local/Temp' -prune -o -print | LC_ALL=C sort)
}

# The registry key Apps lists the program under, in the hive's file (HKLM or HKCU).
uninstall_key() {
  grep -c '^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\TAINOR\]' \
    "$WINEPREFIX/$1" || true
}

# Starts a program and waits for its window "TAINOR" on the check's display; ends it.
start_and_find_window() {
  local exe="$1" what="$2" window=""
  run_wine "$exe" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1 60); do
    window="$(xdotool search --name '^TAINOR$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "$window" ] || fail "$what: no window TAINOR within 30 s"
  echo "  $what: window TAINOR found ($(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'))"
  "$wineserver" -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The companion through one cipher each way, in the folder it is installed in.
companion_round_trip() {
  local cli="$1" work="$WINEPREFIX/drive_c/roundtrip"
  mkdir -p "$work"
  printf 'Привет, мир\r\n' >"$work/plain.txt"
  run_wine "$cli" encrypt --cipher keyed --key 7 --to utf-8 'C:\roundtrip\plain.txt' -o 'C:\roundtrip\secret.txt' ||
    fail "$cli: encrypt failed"
  run_wine "$cli" decrypt --cipher keyed --key 7 --to utf-8 'C:\roundtrip\secret.txt' -o 'C:\roundtrip\back.txt' ||
    fail "$cli: decrypt failed"
  cmp -s "$work/plain.txt" "$work/secret.txt" && fail "$cli: the enciphered text is the plain one"
  cmp "$work/plain.txt" "$work/back.txt" || fail "$cli: deciphered, the text differs"
  # Its messages in Russian, from the catalogues beside it.
  local said
  said="$(LANG=ru_RU.UTF-8 run_wine "$cli" --no-such-option 2>&1 || true)"
  [[ "$said" == *"неизвестный параметр"* ]] || fail "$cli: no Russian messages (locale\\ beside it): $said"
  echo "  tainor-cli: keyed Caesar (key 7) there and back ($(head -c 40 "$work/secret.txt" | tr -d '\r\n')), Russian messages"
  rm -rf "$work"
}

# The version information of the installed program as Windows reads it.
check_version_info() {
  local exe="$1" got want
  got="$(run_wine "C:\\verinfo.exe" "$exe" | tr -d '\r')" || fail "$exe: no version information"
  want="FILEVERSION=${info[file_version]}
PRODUCTVERSION=${info[product_version]}
Translation=041904b0
CompanyName=${info[company_name]}
FileDescription=${info[file_description]}
FileVersion=${info[file_version]}
InternalName=${info[internal_name]}
LegalCopyright=${info[legal_copyright]}
LegalTrademarks=${info[legal_trademarks]}
OriginalFilename=${info[original_file_name]}
ProductName=${info[product_name]}
ProductVersion=${info[product_version]}"
  if [ "$got" != "$want" ]; then
    diff <(echo "$want") <(echo "$got") >&2 || true
    fail "$exe: the version information differs (expected < , read >)"
  fi
  echo "  version information: file ${info[file_version]}, product ${info[product_version]}, $(echo "$got" | grep -c =) fields as built"
}

# One install mode: silent install, what it made, the programs, the uninstaller.
check_install_mode() {
  local mode="$1" dir="$2" menu="$3" hive="$4" setup="$5" before after
  before="$(snapshot)"
  run_wine "$setup" /S "/$mode"
  wait_wine
  [ -f "$WINEPREFIX/drive_c/$dir/tainor.exe" ] || fail "/$mode: nothing installed in C:\\$dir"
  [ -f "$WINEPREFIX/drive_c/$menu/TAINOR.lnk" ] || fail "/$mode: no Start menu entry in C:\\$menu"
  [ "$(uninstall_key "$hive")" = 1 ] || fail "/$mode: no uninstall entry in $hive"
  local shipped_files
  shipped_files="$(cd "$WINEPREFIX/drive_c/$dir" && find . -type f | LC_ALL=C sort)"
  [ "$shipped_files" = "$(cd "$stage" && { find . -type f; echo ./uninstall.exe; } | LC_ALL=C sort)" ] ||
    fail "/$mode: C:\\$dir holds other files than the package"
  echo "  /$mode: installed in C:\\${dir//\//\\}, Start menu entry, Apps entry in $hive"
  local windows_dir="C:\\${dir//\//\\}"
  start_and_find_window "$windows_dir\\tainor.exe" "/$mode: the installed tainor.exe"
  companion_round_trip "$windows_dir\\tainor-cli.exe"
  check_version_info "$windows_dir\\tainor.exe"
  run_wine "$windows_dir\\uninstall.exe" /S "/$mode"
  wait_wine
  after="$(snapshot)"
  if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after") >&2 || true
    fail "/$mode: the uninstaller left files behind or took others (before < , after >)"
  fi
  [ "$(uninstall_key "$hive")" = 0 ] || fail "/$mode: the uninstall entry stayed in $hive"
  echo "  /$mode: uninstalled, no file, Start menu entry or registry key left"
}

check_packages() {
  build="$(realpath "$1")"
  read_info "$build"
  local version="${info[product_version]}" out="$build/packages"
  stage="$out/tainor-$version"
  local setup="$out/tainor-$version-setup.exe" zip="$out/tainor-$version-portable.zip"
  { [ -f "$setup" ] && [ -f "$zip" ]; } || fail "$out: no packages (scripts/windows.sh package)"
  # (global: the trap at exit reads it)
  work="$(mktemp -d "${TMPDIR:-/tmp}/tainor-windows-check.XXXXXX")"
  trap '"$wineserver" -k 2>/dev/null || true; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
  # A display of its own.
  exec 3>"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  # A fresh prefix, nobody's ~/.wine.
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  echo "== package check under Wine ($WINEPREFIX, display $DISPLAY)"
  "$wine" wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
  wait_wine
  "$target-gcc-posix" -municode -O2 -o "$WINEPREFIX/drive_c/verinfo.exe" \
    "$source_dir/windows/verinfo.c" -lversion
  local user
  user="$(id -un)"  # Wine's user folder has the Unix user's name
  check_install_mode AllUsers "Program Files/TAINOR" \
    "ProgramData/Microsoft/Windows/Start Menu/Programs" system.reg "$setup"
  check_install_mode CurrentUser "users/$user/AppData/Local/Programs/TAINOR" \
    "users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs" user.reg "$setup"

  # The portable folder, unpacked where a USB stick's folder might have a Russian name.
  local portable="$WINEPREFIX/drive_c/Учебные программы"
  mkdir -p "$portable"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$portable"
  before="$(cd "$portable" && find . -printf '%p %s %T@\n' | LC_ALL=C sort)"
  start_and_find_window 'C:\Учебные программы\TAINOR\tainor.exe' "portable, in C:\\Учебные программы\\TAINOR"
  companion_round_trip 'C:\Учебные программы\TAINOR\tainor-cli.exe'
  [ "$before" = "$(cd "$portable" && find . -printf '%p %s %T@\n' | LC_ALL=C sort)" ] ||
    fail "portable: the program wrote into its own folder"
  echo "  portable: nothing written beside the programs"
  echo "== package check passed"
}

case "${1:-}" in
  make) [ $# -eq 3 ] || fail "usage: $0 make BUILD QT"; make_packages "$2" "$3" ;;
  check) [ $# -eq 2 ] || fail "usage: $0 check BUILD"; check_packages "$2" ;;
  *) echo "usage: $0 make BUILD QT | check BUILD" >&2; exit 2 ;;
esac
