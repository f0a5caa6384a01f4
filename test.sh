#!/usr/bin/env bash
# Installs what is missing, builds (with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
# The Windows tests run under wine in the build tree's private prefix, made
# once per run before the tests start; its server ends with the run.
export WINEPREFIX="$PWD/build-win/wineprefix"
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
./scripts/wine_prefix.sh "$WINEPREFIX"
status=0
(cd build-win && ctest --output-on-failure -j2 "$@") || status=$?
WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
cd build
ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
exit $status
