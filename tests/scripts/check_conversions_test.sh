#!/usr/bin/env bash
# The check for throwing number conversions: the checkout passes it, and a
# small tree fails it for each kind of call planted in a product room (with
# the file and line named), never for one in the tests or a name that only
# ends in the same letters.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
check="$top/scripts/check_conversions.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

bash "$check" "$top" >/dev/null || { echo "the checkout holds a throwing conversion" >&2; fail=1; }

mkdir -p "$work/agent" "$work/tests/agent"
echo 'int Lane(const char *t) { return custom_stoi(t) + Mystol (t); }' >"$work/agent/clean.cpp"
echo 'int Lane(const std::string &t) { return std::stoi(t); }' >"$work/tests/agent/planted.cpp"
bash "$check" "$work" >/dev/null || { echo "a clean tree was refused" >&2; fail=1; }

for call in 'std::stoi(t)' 'std::stoul(t, nullptr, 16)' 'std::stoull (t)' 'stol(t)' 'std::stod(t)' 'std::stold(t)'; do
  echo "auto v = $call;" >"$work/agent/planted.cpp"
  if out="$(bash "$check" "$work" 2>&1)"; then
    echo "not found: $call" >&2
    fail=1
  elif ! grep -q 'agent/planted.cpp:1:' <<<"$out"; then
    echo "not named by file and line: $call: $out" >&2
    fail=1
  fi
done
exit $fail
