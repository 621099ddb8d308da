#!/usr/bin/env bash
# The bash completion of tainor-cli: what a Tab offers after each of these command lines.
# Usage: completion_test.sh <completion script>
set -u
source "$1"

failed=0
# check "<words, the last being completed>" "<expected offers, sorted>"
check() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tainor_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  if [ "${got% }" != "$2" ]; then
    echo "FAILED: '$1' offers '${got% }', expected '$2'"
    failed=1
  fi
}

check "tainor-cli " "--help --version convert crack decrypt encrypt freq"
check "tainor-cli de" "decrypt"
check "tainor-cli encrypt --cipher " "atbash caesar keyed square"
check "tainor-cli encrypt --cipher k" "keyed"
check "tainor-cli convert --from " "auto cp1251 legacy utf-16be utf-16le utf-8"
check "tainor-cli convert --to utf-16" "utf-16be utf-16le"
check "tainor-cli convert --to a" ""
check "tainor-cli encrypt --k" "--key"
check "tainor-cli crack --" "--apply --bom --crlf --from --help --output --substitute --to --top"
check "tainor-cli convert --su" "--substitute"
check "tainor-cli freq --c" ""
check "tainor-cli convert --ci" ""
check "tainor-cli encrypt --key " ""

# Files where a file is due: in a folder of our own.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/letter.txt" "$folder/list.txt"
check "tainor-cli encrypt --cipher caesar $folder/le" "$folder/letter.txt"
check "tainor-cli crack -o $folder/li" "$folder/list.txt"

if [ $failed -eq 0 ]; then echo "every completion as expected"; fi
exit $failed
