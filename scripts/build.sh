#!/usr/bin/env bash
# Configures (once) and builds the sanitizer build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ] || ! grep -q '^CMAKE_BUILD_TYPE:STRING=Sanitize$' build/CMakeCache.txt; then
  cmake -S . -B build -G Ninja -DZKT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize >/dev/null
fi
cmake --build build -- -j"$(nproc)"
