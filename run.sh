#!/usr/bin/env bash
# Installs what is missing, builds the agent alone (scripts/build.sh agent:
# no Windows tree, its output kept in a log it names; a failed step stops
# here with exit status 1) and starts it on the built-in simulated host.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh agent
export ZKT_SIMULATION="${ZKT_SIMULATION:-default}"
echo "Starting build/bin/vexalink on the simulated host '$ZKT_SIMULATION'; SQ ends it."
exec build/bin/vexalink "$@"
