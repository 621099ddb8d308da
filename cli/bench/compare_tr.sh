#!/usr/bin/env bash
# tainor-cli against its peers, side by side in one hyperfine run for each of three 256 MiB
# files of our own sentences (ASCII, Russian, mixed Russian and English, all UTF-8), on all
# cores, on two (taskset -c 0,1) and on one (taskset -c 0):
#   tainor-cli encrypt --cipher caesar    every alphabet, Ё included
#   tainor-cli encrypt --cipher square    the 13 x 13 square (three times the bytes out)
#   LC_ALL=C tr 'a-z' 'd-za-c'           the classic byte-table peer: English small letters
#   cat                                  reading and writing, nothing else
#   tainor-cli convert, iconv, uconv     UTF-8 to UTF-16LE, and CP1251 to UTF-8
#   TAINOR_SIMD=avx512|avx2|ssse3|plain  the caesar, the square and the UTF-16LE convert on
#                                        each vector road, on one core
# then the peak memory of each cipher (GNU time) on a 16 MiB and the 256 MiB mixed file: it
# must not grow with the file. Uses a release build (built here when missing or stale).
# Others may be using the machine: read the spread (±) as well as the means.
#
#   cli/bench/compare_tr.sh [runs]        (default 5 runs each, 1 warm-up)
set -euo pipefail
cd "$(dirname "$0")/../.."

runs="${1:-5}"
cli="$PWD/build/release/cli/tainor-cli"
[ -d build/release ] || cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tainor-cli >/dev/null 2>&1
for tool in hyperfine /usr/bin/time iconv uconv taskset; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Our own sentences, each file one kind, doubled up to the size and cut at a line's end.
cat >"$work/russian.line" <<'TEXT'
Тихий вечер опустился на старый город, и в окнах зажглись тёплые огни.
Съешь же ещё этих мягких французских булок, да выпей чаю — 42 раза?
Широкая электрификация южных губерний даст мощный толчок подъёму хозяйства.
TEXT
cat >"$work/ascii.line" <<'TEXT'
The old lighthouse keeper counted the ships that passed his rocky island.
A quick brown fox jumps over the lazy dog; the dog does not mind at all (1, 2, 3).
TEXT
cat >"$work/mixed.line" <<'TEXT'
Мы читали книгу Treasure Island всем классом, и она понравилась каждому!
Ёжик шёл по лесу; in the morning the fog lifted over the quiet river (1, 2, 3).
Учитель написал на доске: "Veni, vidi, vici", и класс начал переводить.
TEXT
make_file() {  # make_file <kind> <MiB>
  local out="$work/$1.$2.txt"
  cp "$work/$1.line" "$out"
  while [ "$(wc -c <"$out")" -lt $(($2 << 20)) ]; do
    cat "$out" "$out" >"$out.next" && mv "$out.next" "$out"
  done
  head -c $(($2 << 20)) "$out" | sed '$d' >"$out.next" && mv "$out.next" "$out"
}

for kind in ascii russian mixed; do
  make_file "$kind" 256
  big="$work/$kind.256.txt"
  iconv -f UTF-8 -t CP1251 "$big" >"$work/$kind.cp1251"
  # The results must be right before their speed means anything.
  "$cli" encrypt --cipher caesar "$big" | "$cli" decrypt --cipher caesar | cmp - "$big"
  "$cli" encrypt --cipher square "$big" | "$cli" decrypt --cipher square |
    cmp - <(tr -d '\r\n"_' <"$big")
  "$cli" convert --to utf-16le "$big" | tail -c +3 | cmp - <(iconv -f UTF-8 -t UTF-16LE "$big")
  "$cli" convert --from cp1251 "$work/$kind.cp1251" | cmp - "$big"

  echo
  echo "## $kind: $(wc -c <"$big") bytes of UTF-8, $(wc -m <"$big") characters"
  one="taskset -c 0" two="taskset -c 0,1"
  roads=()
  for road in avx512 avx2 ssse3 plain; do
    simd="$one env TAINOR_SIMD=$road"
    roads+=(-n "1 core, $road: tainor-cli caesar" "$simd '$cli' encrypt --cipher caesar '$big' >/dev/null"
      -n "1 core, $road: tainor-cli square" "$simd '$cli' encrypt --cipher square '$big' >/dev/null"
      -n "1 core, $road: UTF-8 to UTF-16LE: tainor-cli convert"
      "$simd '$cli' convert --to utf-16le '$big' >/dev/null")
  done
  hyperfine --warmup 1 --runs "$runs" --style basic --export-markdown "$work/$kind.md" \
    -n "cat" "cat '$big' >/dev/null" \
    -n "tr" "LC_ALL=C tr 'a-z' 'd-za-c' <'$big' >/dev/null" \
    -n "tainor-cli caesar" "'$cli' encrypt --cipher caesar '$big' >/dev/null" \
    -n "tainor-cli square" "'$cli' encrypt --cipher square '$big' >/dev/null" \
    -n "2 cores: tainor-cli caesar" "$two '$cli' encrypt --cipher caesar '$big' >/dev/null" \
    -n "2 cores: tainor-cli square" "$two '$cli' encrypt --cipher square '$big' >/dev/null" \
    -n "2 cores: UTF-8 to UTF-16LE: tainor-cli convert" \
    "$two '$cli' convert --to utf-16le '$big' >/dev/null" \
    -n "1 core: tr" "$one env LC_ALL=C tr 'a-z' 'd-za-c' <'$big' >/dev/null" \
    -n "1 core: tainor-cli caesar" "$one '$cli' encrypt --cipher caesar '$big' >/dev/null" \
    -n "1 core: tainor-cli square" "$one '$cli' encrypt --cipher square '$big' >/dev/null" \
    -n "UTF-8 to UTF-16LE: iconv" "iconv -f UTF-8 -t UTF-16LE '$big' >/dev/null" \
    -n "UTF-8 to UTF-16LE: uconv" "uconv -f UTF-8 -t UTF-16LE '$big' >/dev/null" \
    -n "UTF-8 to UTF-16LE: tainor-cli convert" "'$cli' convert --to utf-16le '$big' >/dev/null" \
    -n "1 core: UTF-8 to UTF-16LE: tainor-cli convert" \
    "$one '$cli' convert --to utf-16le '$big' >/dev/null" \
    -n "CP1251 to UTF-8: iconv" "iconv -f CP1251 -t UTF-8 '$work/$kind.cp1251' >/dev/null" \
    -n "CP1251 to UTF-8: uconv" "uconv -f windows-1251 -t UTF-8 '$work/$kind.cp1251' >/dev/null" \
    -n "CP1251 to UTF-8: tainor-cli convert" \
    "'$cli' convert --from cp1251 '$work/$kind.cp1251' >/dev/null" \
    -n "1 core: CP1251 to UTF-8: tainor-cli convert" \
    "$one '$cli' convert --from cp1251 '$work/$kind.cp1251' >/dev/null" \
    "${roads[@]}" >/dev/null
  cat "$work/$kind.md"
  [ "$kind" = mixed ] || rm -f "$big" "$work/$kind.cp1251"
done

make_file mixed 16
echo
echo "## Peak memory (mixed text)"
echo
echo "| Command | 16 MiB file | 256 MiB file |"
echo "|---|---|---|"
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
for name in "tainor-cli caesar" "tainor-cli square" "1 core: tainor-cli caesar" tr cat; do
  row="| $name |"
  for file in "$work/mixed.16.txt" "$work/mixed.256.txt"; do
    case "$name" in
      "tainor-cli caesar") kib=$(peak "$cli" encrypt --cipher caesar "$file") ;;
      "tainor-cli square") kib=$(peak "$cli" encrypt --cipher square "$file") ;;
      "1 core: tainor-cli caesar") kib=$(peak taskset -c 0 "$cli" encrypt --cipher caesar "$file") ;;
      tr) kib=$(peak env LC_ALL=C tr 'a-z' 'd-za-c' <"$file") ;;
      cat) kib=$(peak cat "$file") ;;
    esac
    row="$row $kib KiB |"
  done
  echo "$row"
done
