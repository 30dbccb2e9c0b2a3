#!/usr/bin/env bash
# Sets up, builds and starts a program of the suite: ./run.sh [varimond|rexolo|mutacod] [args]
set -euo pipefail
cd "$(dirname "$0")"
program=${1:-varimond}
[[ $# -gt 0 ]] && shift
./scripts/setup
./scripts/build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
exec "build/src/apps/$program/$program" "$@"
