#!/usr/bin/env bash
# Installs what is missing, builds, and starts the newest program on the
# built-in simulated host.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
export ZKT_SIMULATION="${ZKT_SIMULATION:-default}"
if [ -x build/bin/vexalink ]; then
  exec build/bin/vexalink "$@"
fi
exec build/bin/zkt-demo "$@"
