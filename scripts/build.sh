#!/usr/bin/env bash
# Configures (once) and builds the sanitizer build in build/ and the Windows
# cross-build in build-win/ (the access layer, the simulated host and their
# Windows test programs; run under wine by test.sh).
# The sanitizer build is compiled with clang (docs/testing.md: it compiles the
# unoptimised test programs in far less time than g++); a tree configured
# before with another compiler or build type is configured afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ] || ! grep -q '^CMAKE_BUILD_TYPE:STRING=Sanitize$' build/CMakeCache.txt ||
   ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?clang++$' build/CMakeCache.txt; then
  rm -rf build/CMakeCache.txt build/CMakeFiles
  cmake -S . -B build -G Ninja -DZKT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build build -- -j"$(nproc)"
if [ ! -f build-win/build.ninja ]; then
  cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build-win -- -j"$(nproc)"
