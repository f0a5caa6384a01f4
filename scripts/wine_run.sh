#!/usr/bin/env bash
# Runs a cross-built Windows program under wine in the build tree's private
# prefix (made on first use by scripts/wine_prefix.sh), with wine's own
# diagnostics off. CMake names this as the cross-build's emulator, so ctest
# runs every Windows test program through it.
set -euo pipefail
# Debian keeps the 64-bit loader off the PATH.
wine="${ZKT_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
here="$(cd "$(dirname "$0")" && pwd)"
prog="$1"
shift
if [ -z "${WINEPREFIX:-}" ]; then
  # The prefix lives beside the program's build tree (build-win/wineprefix).
  dir="$(cd "$(dirname "$prog")" && pwd)"
  while [ "$dir" != "/" ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir="$(dirname "$dir")"; done
  [ "$dir" = "/" ] && dir="$(cd "$(dirname "$prog")" && pwd)"
  export WINEPREFIX="$dir/wineprefix"
fi
export WINEDEBUG=-all
[ -f "$WINEPREFIX/system.reg" ] || "$here/wine_prefix.sh" "$WINEPREFIX"
exec "$wine" "$prog" "$@"
