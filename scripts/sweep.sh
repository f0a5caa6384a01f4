#!/usr/bin/env bash
# The whole sweep of lower-operation failures over the access layer's calls
# (tests/sweep): builds the sweep's program in the sanitizer tree and runs
# it over the modules named (all of them by default; a machine's name, such
# as older-gigabit, names the functions swept on it), writing the list of
# runs that fell short to sweep-report.txt (or the file given with -o).
# With -l it sweeps the diagnostics library's entries instead, on the
# families named (gigabit, 100-megabit, 10-gigabit, kzv5x, vanq, 40-gigabit,
# switch-host, 100-gigabit, the built-in host's other MAC types zv15, jq80,
# chipset-lan, wq70, or all); with -a the agent's command lines, typed to its interpreter, on
# the families named (gigabit, 10-gigabit, 40-gigabit, 100-gigabit or all);
# with -t the diagnostics tool's battery on a card of each of those families.
#   scripts/sweep.sh [-o report] [-c Call,Call...] [modules, e.g. 0,1,3 | machines | all]
#   scripts/sweep.sh -l [-o report] [-c "test 3,DorvReleaseAdapter"...] [families | all]
#   scripts/sweep.sh -a [-o report] [-c "RMAC 0 E:C,STATUS"...] [families | all]
#   scripts/sweep.sh -t [-o report] [-c /REGS,/LB...] [families | all]
# -w TEXT fails only the operations whose call site names TEXT (a frame such
# as "(in _DorvGenericTestTransmit)"): one step of a long call, in minutes.
# -f N keeps the call sites from operation N on (-f -N: the last N
# operations), so that a call of more operations than the 262,144 sites
# kept has what follows its loop failed (its stop, restore and release).
set -euo pipefail
cd "$(dirname "$0")/.."
report=sweep-report.txt
calls=""
library=""
agent=""
tool=""
within=""
from=""
while getopts "o:c:w:f:lat" option; do
  case $option in
    o) report=$OPTARG ;;
    c) calls=$OPTARG ;;
    w) within=$OPTARG ;;
    f) from=$OPTARG ;;
    l) library=1 ;;
    a) agent=1 ;;
    t) tool=1 ;;
    *) echo "usage: $0 [-l|-a|-t] [-o report] [-c Call,Call...] [-w site text] [-f first|-last] [modules|families|all]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
modules=${1:-all}
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DZKT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build build --target sweep_tests -- -j3
export ZKT_SWEEP_WITHIN="$within"
export ZKT_SWEEP_FROM="$from"
if [ -n "$tool" ]; then
  ZKT_SWEEP_TOOL="$modules" ZKT_SWEEP_CALLS="$calls" ZKT_SWEEP_REPORT="$(realpath -m "$report")" \
    build/tests/sweep_tests --gtest_filter=SweepToolAll.ListsWhatFallsShort
elif [ -n "$agent" ]; then
  ZKT_SWEEP_AGENT="$modules" ZKT_SWEEP_CALLS="$calls" ZKT_SWEEP_REPORT="$(realpath -m "$report")" \
    build/tests/sweep_tests --gtest_filter=SweepAgentAll.ListsWhatFallsShort
elif [ -n "$library" ]; then
  ZKT_SWEEP_LIBRARY="$modules" ZKT_SWEEP_CALLS="$calls" ZKT_SWEEP_REPORT="$(realpath -m "$report")" \
    build/tests/sweep_tests --gtest_filter=SweepLibraryAll.ListsWhatFallsShort
else
  ZKT_SWEEP="$modules" ZKT_SWEEP_CALLS="$calls" ZKT_SWEEP_REPORT="$(realpath -m "$report")" \
    build/tests/sweep_tests --gtest_filter=SweepAll.ListsWhatFallsShort
fi
echo "the list: $report"
