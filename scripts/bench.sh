#!/usr/bin/env bash
# Builds the benchmarks without sanitizers in build-bench/ and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
if [ ! -f build-bench/build.ninja ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZKT_BUILD_TESTS=OFF >/dev/null
fi
cmake --build build-bench -- -j"$(nproc)"
for b in build-bench/bench/*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
