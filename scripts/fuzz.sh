#!/usr/bin/env bash
# Builds one fuzzing harness with clang and libFuzzer (in build-fuzz/) and
# runs it over its corpus for a while.
#   scripts/fuzz.sh TARGET [SECONDS] [JOBS]
# TARGET is a harness of fuzz/ (interp, tcp_lines, serial_lines, tool_cmdline,
# tool_otp, topology, frames, number_word, json_writer, grammar, ddp_pkg), or interp_carried:
# the interpreter harness keeping one interpreter across inputs
# (ZKT_FUZZ_CARRY=1) under a tighter memory limit, so that growth from input
# to input is a finding. The inputs the run
# finds that add coverage are kept in build-fuzz/work/TARGET (reused by the
# next run); a crash, hang or leak is written to build-fuzz/findings/TARGET/.
# Mend what it points at, then copy the finding into fuzz/corpus/TARGET/ so
# that the replay under ctest keeps checking it (docs/fuzzing.md).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS] [JOBS]}
seconds=${2:-600}
jobs=${3:-1}
harness=$target
rss_limit=2048
# One second is a hang, except for the grammar harness, whose well-formed
# lines include measurements that wait out their time on the virtual clock.
timeout=${FUZZ_TIMEOUT:-1}
if [ "$target" = grammar ]; then
  timeout=${FUZZ_TIMEOUT:-60}
fi
if [ "$target" = interp_carried ]; then
  harness=interp
  rss_limit=${FUZZ_RSS_LIMIT_MB:-1024}
  export ZKT_FUZZ_CARRY=1
fi
if [ ! -f fuzz/${harness}_fuzz.cpp ]; then
  echo "no harness fuzz/${harness}_fuzz.cpp" >&2
  exit 2
fi
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZKT_FUZZ=ON -DZKT_BUILD_TESTS=OFF \
    -DZKT_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build-fuzz --target "fuzz_${harness}"
# Absolute paths: the harnesses work in a scratch folder of their own.
work=$PWD/build-fuzz/work/${target}
findings=$PWD/build-fuzz/findings/${target}
mkdir -p "$work" "$findings"
# Output of the code under test is dropped (fd 1).
# Forked runs keep going after a finding, so a long run collects them all.
options=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds"
         -timeout="$timeout" -rss_limit_mb="$rss_limit" -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/")
exec "$PWD/build-fuzz/bin/fuzz_${harness}" "${options[@]}" "$work" "$PWD/fuzz/corpus/${harness}"
