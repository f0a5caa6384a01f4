#!/usr/bin/env bash
# The whole sweep of lower-operation failures over the access layer's calls
# (tests/sweep): builds the sweep's program in the sanitizer tree and runs
# it over the modules named (all of them by default; a machine's name, such
# as older-gigabit, names the functions swept on it), writing the list of
# runs that fell short to sweep-report.txt (or the file given with -o).
#   scripts/sweep.sh [-o report] [-c Call,Call...] [modules, e.g. 0,1,3 | machines | all]
set -euo pipefail
cd "$(dirname "$0")/.."
report=sweep-report.txt
calls=""
while getopts "o:c:" option; do
  case $option in
    o) report=$OPTARG ;;
    c) calls=$OPTARG ;;
    *) echo "usage: $0 [-o report] [-c Call,Call...] [modules|all]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
modules=${1:-all}
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DZKT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build build --target sweep_tests -- -j3
ZKT_SWEEP="$modules" ZKT_SWEEP_CALLS="$calls" ZKT_SWEEP_REPORT="$(realpath -m "$report")" \
  build/tests/sweep_tests --gtest_filter=SweepAll.ListsWhatFallsShort
echo "the list: $report"
