#!/usr/bin/env bash
# The coverage map of the suite: builds the project once with gcc's coverage
# instrumentation in its own tree (no sanitizers, tests included), runs the
# whole suite there and writes, under <build>/coverage/:
#   index.html         the HTML report, per folder and file, lines and
#                      branches, with the source marked
#   summary.txt        line and branch coverage per folder of product code
#   failure-lines.txt  the failure lines no test executed (a return of a
#                      failure status, a failure code stored, a goto to a
#                      failure exit, an error print), by file and function
#   coverage.json      gcovr's per-line data, which the two lists come from
# See docs/testing.md.
#
#   scripts/coverage.sh [--source DIR] [--build DIR] [--no-build] [--no-run]
#                       [--] [ctest arguments...]
#
# --source: the CMake project to measure (the checkout by default); the
#           failure list covers its product folders (everything but tests/,
#           sim/, fuzz/, bench/ and build trees)
# --build:  the coverage tree (<source>/build-cov by default)
# --no-build, --no-run: reuse the tree's build, or its counters
# ctest arguments (after --) narrow the run, e.g. -R 'zel/'
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/.." && pwd)"
build_dir=""
do_build=1
do_run=1
while [ $# -gt 0 ]; do
  case "$1" in
    --source) source_dir="$(cd "$2" && pwd)"; shift 2 ;;
    --build) build_dir="$2"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --no-run) do_run=0; shift ;;
    --) shift; break ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) echo "coverage.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$build_dir" ] || build_dir="$source_dir/build-cov"
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"
out="$build_dir/coverage"
jobs="$(nproc)"

for tool in gcovr gcov cmake ninja python3; do
  command -v "$tool" >/dev/null || { echo "coverage.sh: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done

if [ "$do_build" = 1 ]; then
  if [ ! -f "$build_dir/build.ninja" ]; then
    # -O0 keeps every line and branch where the source has it; the benchmarks
    # and the Windows tree are not part of the suite's map.
    # g++ explicitly: the counters are read with gcov, which reads g++'s
    # notes only (the sanitizer build is compiled with clang).
    cmake -S "$source_dir" -B "$build_dir" -G Ninja \
      -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
      -DCMAKE_BUILD_TYPE=Coverage \
      -DCMAKE_C_FLAGS_COVERAGE="-O0 -g --coverage -fprofile-update=atomic" \
      -DCMAKE_CXX_FLAGS_COVERAGE="-O0 -g --coverage -fprofile-update=atomic" \
      -DCMAKE_EXE_LINKER_FLAGS_COVERAGE="--coverage" \
      -DCMAKE_SHARED_LINKER_FLAGS_COVERAGE="--coverage" \
      -DZKT_SANITIZE=OFF -DZKT_BUILD_BENCH=OFF -DZKT_BUILD_TESTS=ON >/dev/null
  fi
  cmake --build "$build_dir" -- -j"$jobs"
fi

status=0
if [ "$do_run" = 1 ]; then
  # Counters of an earlier run would be added to this one's.
  find "$build_dir" -name '*.gcda' -delete
  (cd "$build_dir" && ctest -j"$jobs" --output-on-failure "$@") > "$build_dir/ctest.log" 2>&1 || status=$?
  tail -n 3 "$build_dir/ctest.log"
  [ "$status" = 0 ] || echo "coverage.sh: some tests failed (see $build_dir/ctest.log); the map covers the run as it went" >&2
fi

rm -rf "$out"
mkdir -p "$out"
# Product code only: the tests, the simulated host, the harnesses and the
# generated unity batches are what measures, not what is measured.
excludes=()
for d in tests sim fuzz bench build; do
  excludes+=(--exclude "$source_dir/$d/" --exclude "$source_dir/$d-[^/]*/")
done
excludes+=(--exclude "$build_dir/")
(cd "$build_dir" && gcovr -r "$source_dir" --object-directory "$build_dir" -j"$jobs" \
   --filter "$source_dir/" "${excludes[@]}" \
   --exclude-throw-branches --exclude-unreachable-branches --gcov-ignore-parse-errors \
   --json "$out/coverage.json" \
   --html-details "$out/index.html" --html-title "Coverage of the suite" \
   >/dev/null)
python3 "$here/coverage_report.py" --source "$source_dir" --json "$out/coverage.json" \
  --summary "$out/summary.txt" --failures "$out/failure-lines.txt"
echo "coverage.sh: $out/index.html, $out/summary.txt, $out/failure-lines.txt"
exit 0
