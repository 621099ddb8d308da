#!/usr/bin/env bash
# tainor-cli against the classic byte-table peer and the floor, in one hyperfine run on
# the same 256 MiB file of mixed Russian and English UTF-8:
#   tainor-cli encrypt --cipher caesar    every alphabet, Ё included
#   LC_ALL=C tr 'a-z' 'd-za-c'           English small letters only, byte by byte
#   cat                                  reading and writing, nothing else
# then the peak memory of each (GNU time), on that file and on one of 16 MiB: it must not
# grow with the file. Uses a release build (built here when missing).
#
#   cli/bench/compare_tr.sh [runs]        (default 10 runs each)
set -euo pipefail
cd "$(dirname "$0")/../.."

runs="${1:-10}"
cli="$PWD/build/release/cli/tainor-cli"
if [ ! -x "$cli" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target tainor-cli
fi
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Our own sentences, padded to exactly 1 KiB, doubled up to the size.
paragraph="$work/paragraph.txt"
cat >"$paragraph" <<'TEXT'
Тихий вечер опустился на старый город, и в окнах зажглись тёплые огни.
The old lighthouse keeper counted the ships that passed his rocky island.
Мы читали книгу Treasure Island всем классом, и она понравилась каждому!
Ёжик шёл по лесу; in the morning the fog lifted over the quiet river (1, 2, 3).
Съешь же ещё этих мягких французских булок, да выпей чаю — 42 раза?
Учитель написал на доске: "Veni, vidi, vici", и класс начал переводить.
A quick brown fox jumps over the lazy dog; the dog does not mind at all.
Широкая электрификация южных губерний даст мощный толчок подъёму хозяйства.
TEXT
size=$(wc -c <"$paragraph")
head -c $((1023 - size)) /dev/zero | tr '\0' '.' >>"$paragraph"
printf '\n' >>"$paragraph"
make_file() {  # make_file <name> <MiB>
  cp "$paragraph" "$work/$1"
  while [ "$(wc -c <"$work/$1")" -lt $(($2 << 20)) ]; do
    cat "$work/$1" "$work/$1" >"$work/$1.next" && mv "$work/$1.next" "$work/$1"
  done
}
make_file big.txt 256
make_file small.txt 16
big="$work/big.txt"
echo "Input: $(wc -c <"$big") bytes of UTF-8 ($(grep -o '[а-яёА-ЯЁ]' "$paragraph" | wc -l) Cyrillic letters per KiB)"

# The result must be right before its speed means anything.
"$cli" encrypt --cipher caesar "$big" | "$cli" decrypt --cipher caesar | cmp - "$big"

hyperfine --warmup 2 --runs "$runs" --export-markdown "$work/times.md" \
  -n "tainor-cli encrypt --cipher caesar" "'$cli' encrypt --cipher caesar < '$big' > /dev/null" \
  -n "LC_ALL=C tr 'a-z' 'd-za-c'" "LC_ALL=C tr 'a-z' 'd-za-c' < '$big' > /dev/null" \
  -n "cat" "cat < '$big' > /dev/null"
cat "$work/times.md"

echo
echo "| Command | Peak memory, 16 MiB file | Peak memory, 256 MiB file |"
echo "|---|---|---|"
peak() { /usr/bin/time -f %M "$@" <"$file" 2>&1 >/dev/null | tail -n 1; }
for name in tainor-cli tr cat; do
  row="| $name |"
  for file in "$work/small.txt" "$big"; do
    case "$name" in
      tainor-cli) kib=$(peak "$cli" encrypt --cipher caesar) ;;
      tr) kib=$(peak env LC_ALL=C tr 'a-z' 'd-za-c') ;;
      cat) kib=$(peak cat) ;;
    esac
    row="$row $kib KiB |"
  done
  echo "$row"
done
