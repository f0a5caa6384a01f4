#!/usr/bin/env bash
# Makes a private wine prefix once (no desktop integration, no mono or gecko
# prompts); a second caller waits for the first one's lock.
set -euo pipefail
# Debian keeps the 64-bit loader off the PATH.
wine="${ZKT_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
prefix="$1"
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/system.reg" ]; then
  WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" wineserver -w || true
fi
