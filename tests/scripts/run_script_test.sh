#!/usr/bin/env bash
# run.sh and its build step (scripts/build.sh agent) on a small project
# whose vexalink only says it ran: on a terminal the build says what it
# builds and where its log is, ninja's progress stays on one row and the
# compiler's warning goes to the log, not the screen; only the agent is
# built (the project's other program does not compile) and no Windows tree;
# then the agent starts. A failed compile and a failed configure are named
# with their log, what they said last is shown, run.sh exits non-zero and
# starts no agent.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
project="$work/project"
cp -r "$here/build_fixture" "$project"
mkdir -p "$project/scripts"
cp "$top/run.sh" "$project/"
cp "$top/scripts/build.sh" "$project/scripts/"
printf '#!/bin/sh\n# Everything is installed.\n' >"$project/scripts/deps.sh"
chmod +x "$project/scripts/deps.sh"
log="$project/build/agent-build.log"
export CMAKE_BUILD_PARALLEL_LEVEL=2
unset ZKT_SIMULATION
fail=0
check() {  # check yes|no <what> <pattern> <file>: does the file hold a line matching the pattern?
  if grep -qE -- "$3" "$4"; then found=yes; else found=no; fi
  if [ "$found" != "$1" ]; then
    echo "$2: expected '$3' in $(basename "$4"): $1, found: $found" >&2
    fail=1
  fi
}
status() {  # status <expected> <got> <what>
  if [ "$1" != "$2" ]; then echo "$3: exit status $2, expected $1" >&2; fail=1; fi
}

# From nothing, on a terminal.
rc=0
python3 "$here/on_terminal.py" "$work/screen" "$project/run.sh" /TCP || rc=$?
status 0 "$rc" "first run"
# What the terminal shows: of each row, what follows its last erase.
python3 - "$work/screen" >"$work/shown" <<'PY'
import sys
for row in open(sys.argv[1], "rb").read().decode().split("\n"):
    print(row.split("\r\x1b[K")[-1].replace("\r", ""))
PY
screen="$work/shown"
check yes "first run" '^Building the agent, build/bin/vexalink, and the libraries it links' "$screen"
check yes "first run" "^  $log" "$screen"
check yes "first run" '^Built build/bin/vexalink in [0-9]+ s \(compiler warnings: 1, in the log\)' "$screen"
check yes "first run" "^fixture agent ran \(2 parts\) on 'default' with /TCP" "$screen"
check no "first run" 'warning:' "$screen"
check yes "first run" "warning: unused variable 'unused'" "$log"
check yes "first run" '^-- Build files have been written to' "$log"
check yes "first run" '^\[3/3\] Linking CXX executable bin/vexalink$' "$log"
# Every progress line of ninja overwrote the one before on a single row,
# which the closing line then takes.
progress_rows=$(grep -c '\[[0-9]*/[0-9]*\]' "$work/screen" || true)
[ "$progress_rows" = 1 ] || { echo "ninja's progress took $progress_rows rows" >&2; fail=1; }
python3 - "$work/screen" <<'PY' || fail=1
import re, sys
text = open(sys.argv[1], "rb").read().decode()
row = next(r for r in text.split("\n") if "[1/3]" in r)
shown = re.findall(r"\r\x1b\[K\[(\d+)/3\]", row)
if shown != ["1", "2", "3"] or not re.search(r"\r\x1b\[KBuilt [^\x1b]*$", row):
    sys.exit(f"the progress row is not three overwritten lines: {row!r}")
PY
[ ! -e "$project/build-win" ] || { echo "the agent build made a Windows tree" >&2; fail=1; }

plain_run() {  # plain_run <name> <expected status>: run.sh off a terminal, its output in $work/<name>
  local rc=0
  "$project/run.sh" >"$work/$1" 2>&1 </dev/null || rc=$?
  status "$2" "$rc" "$1"
}
failed_step() {  # failed_step <name> <step>: the step is named with its log, no agent started
  check yes "$1" "^Error: $2 failed; all of its output is in $log\\. It ends with:" "$work/$1"
  check no "$1" '^fixture agent ran' "$work/$1"
}

# Up to date, off a terminal: no progress lines and no terminal control.
plain_run plain 0
check yes plain '^Built build/bin/vexalink in' "$work/plain"
check yes plain '^fixture agent ran' "$work/plain"
check no plain $'\033|\\[[0-9]+/[0-9]+\\]' "$work/plain"

# A compile that fails: the compiler's messages for the file that failed.
cp "$project/parts.cpp" "$work/parts.cpp"
echo 'int Broken( {' >>"$project/parts.cpp"
plain_run broken 1
failed_step broken "Building build/bin/vexalink"
check yes broken '^FAILED: CMakeFiles/vexalink\.dir/parts\.cpp\.o' "$work/broken"
check yes broken 'parts\.cpp:[0-9]+:[0-9]+: error: ' "$work/broken"
check yes broken '^ninja: build stopped' "$work/broken"

# A configure that fails: cmake's error.
cp "$work/parts.cpp" "$project/parts.cpp"
rm -rf "$project/build"
touch "$project/stop-configure"
plain_run unconfigured 1
failed_step unconfigured "Configuring build/"
check yes unconfigured "the fixture's configure step stops here" "$work/unconfigured"

if [ "$fail" != 0 ]; then
  for f in screen shown plain broken unconfigured; do
    [ -f "$work/$f" ] && { echo "--- $f" >&2; cat -v "$work/$f" >&2; }
  done
  exit 1
fi
echo "run.sh: builds only the agent with its log named and its progress on one row, and a failed step is named"
