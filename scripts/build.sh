#!/usr/bin/env bash
# Configures (once) and builds the sanitizer build in build/ and the Windows
# cross-build in build-win/ (the access layer, the simulated host and their
# Windows test programs; run under wine by test.sh).
# The sanitizer build is compiled with clang (docs/testing.md: it compiles the
# unoptimised test programs in far less time than g++); a tree configured
# before with another compiler or build type is configured afresh.
#
# `scripts/build.sh agent` (what run.sh runs) builds only the agent,
# build/bin/vexalink, and the libraries it links, in the same sanitizer tree:
# the Windows tree is not needed to run it and is not built then. It says
# what it builds, keeps cmake's and the compiler's output in
# build/agent-build.log, shows ninja's progress on one line of a terminal and,
# when a step fails, names it and its log, shows what the step said last and
# exits with 1.
#
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per processor.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

configure_sanitizer_tree() {
  if [ ! -f build/build.ninja ] || ! grep -q '^CMAKE_BUILD_TYPE:STRING=Sanitize$' build/CMakeCache.txt ||
     ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?clang++$' build/CMakeCache.txt; then
    rm -rf build/CMakeCache.txt build/CMakeFiles
    cmake -S . -B build -G Ninja -DZKT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  fi
}

# Reads ninja's output: all of it goes to the log; on a terminal its status
# lines ("[12/345] Building ...") overwrite each other on one row, cut to the
# terminal's width so that the row never wraps.
show_progress() {
  local log=$1 line shown=0 width=79
  if [ -t 1 ]; then
    width=$(( $(tput cols 2>/dev/null || echo 80) - 1 ))
  fi
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [ -t 1 ] && [[ $line =~ ^\[[0-9]+/[0-9]+\] ]]; then
      printf '\r\033[K%s' "${line:0:$width}"
      shown=1
    fi
  done
  if [ "$shown" -eq 1 ]; then printf '\r\033[K'; fi
}

# What a failed step said last: for a compile, each of ninja's FAILED blocks
# (the target, its command and the compiler's messages; jobs still running
# print their progress lines after them, which are left out), then ninja's
# last line; for a configure, the log's tail.
show_failure() {
  local step=$1 log=$2
  echo "Error: $step failed; all of its output is in $log. It ends with:" >&2
  if grep -q '^FAILED: ' "$log"; then
    awk '/^FAILED: /{keep=1} /^\[[0-9]+\/[0-9]+\] /{keep=0} /^ninja: /{keep=0} keep' "$log" | head -n 60 >&2
    grep '^ninja: ' "$log" | tail -n 1 >&2 || true
  else
    grep -v '^\[[0-9]*/[0-9]*\] ' "$log" | tail -n 40 >&2
  fi
}

build_agent() {
  mkdir -p build
  local log="$PWD/build/agent-build.log" start=$SECONDS
  : >"$log"
  echo "Building the agent, build/bin/vexalink, and the libraries it links, in build/"
  echo "(the sanitizer tree test.sh uses too; the agent needs no Windows tree)."
  echo "A first build takes some minutes. cmake's and the compiler's output go to"
  echo "  $log"
  if ! configure_sanitizer_tree >>"$log" 2>&1; then
    show_failure "Configuring build/" "$log"
    exit 1
  fi
  if ! cmake --build build --target vexalink -- -j"$jobs" 2>&1 | show_progress "$log"; then
    show_failure "Building build/bin/vexalink" "$log"
    exit 1
  fi
  local warnings
  warnings=$(grep -c 'warning: ' "$log" || true)
  echo "Built build/bin/vexalink in $((SECONDS - start)) s (compiler warnings: $warnings, in the log)."
}

if [ "${1:-}" = agent ]; then
  build_agent
  exit 0
fi

configure_sanitizer_tree >/dev/null
cmake --build build -- -j"$jobs"
if [ ! -f build-win/build.ninja ]; then
  cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build-win -- -j"$jobs"
