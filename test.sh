#!/usr/bin/env bash
# Installs what is missing, builds (with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
# The test sources through g++'s front end as well (the tree above is
# clang's): everything through the compiler cache; on CI, whose cache may be
# cold, the most recently changed first, for at most half a minute.
status=0
./scripts/gcc_syntax.py ${CI:+--budget 30} || status=$?
# The Windows tests run under wine in the build tree's private prefix, made
# once per run before the tests start; its server ends with the run.
export WINEPREFIX="$PWD/build-win/wineprefix"
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
./scripts/wine_prefix.sh "$WINEPREFIX"
# The address sanitizer keeps freed memory out of use for a while to catch
# late accesses: a 64 MiB quarantine instead of 256 MiB still does, and spares
# the long tests the page faults of touching fresh memory (options the caller
# gives come after, so they win).
export ASAN_OPTIONS="quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
(cd build-win && ctest --output-on-failure -j2 "$@") || status=$?
WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
cd build
ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
exit $status
