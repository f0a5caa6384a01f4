#!/usr/bin/env bash
# scripts/coverage.sh on a small project: the failure lines its test leaves
# untaken are listed under their functions, the ones it takes are not, and
# the summary and the HTML report are written.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
if ! command -v gcovr >/dev/null; then
  echo "gcovr is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/coverage_fixture" "$work/project"
"$top/scripts/coverage.sh" --source "$work/project" --build "$work/build" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
list="$work/build/coverage/failure-lines.txt"
fail=0
expect() {  # expect yes|no <pattern>: is a listed line matching it there?
  if grep -qE "$2" "$list"; then found=yes; else found=no; fi
  if [ "$found" != "$1" ]; then
    echo "expected '$2' listed: $1, found: $found" >&2
    fail=1
  fi
}
expect yes '^lib/checks\.cpp$'
expect yes '^  CheckValue'
expect yes 'return +return CHECK_TOO_LARGE;'
expect yes 'print +std::fprintf\(stderr, "odd value'
expect yes 'store +status = CHECK_ODD;'
expect no  'CHECK_NEGATIVE'
expect yes '^  CheckPair'
expect yes '^ +30  return +return status;  // untaken'
expect no  '^ +26  return'
expect no  'tests/checks_test'
grep -qE '^lib +[0-9]+ +[0-9.]+%' "$work/build/coverage/summary.txt" || { echo "no summary row for lib" >&2; fail=1; }
[ -s "$work/build/coverage/index.html" ] || { echo "no HTML report" >&2; fail=1; }
[ "$fail" = 0 ] || { cat "$list" >&2; exit 1; }
echo "coverage script: the untaken failure lines are listed, the taken ones are not"
