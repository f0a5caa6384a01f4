#!/usr/bin/env bash
# The build commands a new user reads: README.md says how each of the two
# programs is built (the agent by ./run.sh, the tool by a build of its
# target), and every target a page of README.md or docs/ builds
# (`--target NAME`) is one the build tree has.
#   readme_commands_test.sh <build tree>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
tree="$1"
fail=0

grep -qE '^\./run\.sh +#.*builds the agent' "$top/README.md" ||
  { echo "README.md: no ./run.sh line that builds the agent" >&2; fail=1; }
grep -qE '^cmake --build build --target tova64e( |$)' "$top/README.md" ||
  { echo "README.md: no command that builds the tool (--target tova64e)" >&2; fail=1; }

targets="$(ninja -C "$tree" -t targets all | sed 's/:.*//')"
while IFS=: read -r page target; do
  grep -qxF -- "$target" <<<"$targets" || { echo "$page: --target $target is no target of the build" >&2; fail=1; }
done < <(grep -oE -- '--target [A-Za-z0-9_.-]+' "$top/README.md" "$top"/docs/*.md | sed 's/--target //; s#^'"$top"'/##' | sort -u)
exit $fail
