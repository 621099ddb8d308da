#!/bin/sh
# Runs a program of the Windows build under Wine: the toolchain's emulator, for ctest and
# gtest's test lists. DLLs come from the folders given (MinGW's runtime, Qt for Windows).
# Under Wine a Qt test writes nothing to a redirected standard output, so its results go
# to a file, printed here when it ends.
#
#   wine-run.sh WINE64 DLL_FOLDERS PROGRAM [ARGUMENT ...]    (DLL_FOLDERS separated by ':')
set -u
wine="$1" folders="$2"
shift 2
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set (scripts/windows.sh test sets its own); ~/.wine is not used" >&2
  exit 1
fi
export WINEDEBUG="${WINEDEBUG:--all}"
path=""
IFS=:
for folder in $folders; do
  [ -n "$folder" ] && path="$path${path:+;}Z:$(printf '%s' "$folder" | tr / '\\')"
done
unset IFS
export WINEPATH="$path${WINEPATH:+;$WINEPATH}"

program="$1"
if grep -q -F -a Qt6Test.dll "$program" 2>/dev/null; then
  case " $* " in
    *" -o "*) ;;
    *)
      results="$(mktemp "${TMPDIR:-/tmp}/qt-test.XXXXXX")"
      "$wine" "$@" -o "$results,txt"
      code=$?
      cat "$results"
      rm -f "$results"
      exit $code
      ;;
  esac
fi
exec "$wine" "$@"
