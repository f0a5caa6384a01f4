#!/usr/bin/env bash
# Lists the throwing number conversions (std::stoi, std::stoul, std::stod and
# their kin) in the product's sources below a tree (default: this checkout),
# the tests left out, and fails when it finds one. Text from outside (command
# words, options, topology and dump files) is read with the agent's number
# words or std::from_chars, whose failure is an answer, not an exception.
#
#     scripts/check_conversions.sh [tree]
set -euo pipefail
top="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
rooms=()
for room in agent tool zel dorv vendor orvu sim bench fuzz; do
  [ -d "$top/$room" ] && rooms+=("$top/$room")
done
[ ${#rooms[@]} -gt 0 ] || { echo "no source rooms below $top" >&2; exit 2; }
pattern='(^|[^A-Za-z0-9_])sto(i|l|ll|ul|ull|f|d|ld)[[:space:]]*\('
found="$(grep -rnE --include='*.c' --include='*.cc' --include='*.cpp' --include='*.h' --include='*.hpp' \
  "$pattern" "${rooms[@]}" || true)"
if [ -n "$found" ]; then
  echo "throwing number conversions (read the text with the number-word reader or std::from_chars):" >&2
  echo "${found//$top\//}" >&2
  exit 1
fi
echo "no throwing number conversions in ${#rooms[@]} source rooms"
