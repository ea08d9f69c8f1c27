#!/usr/bin/env bash
# The live-video soak (live-soak.js), run by hand: 16 windows closed and reopened every 5 s, two
# devices logged out and in every 30 s, for a set time; prints the launcher's resident memory and
# live heap at the start, every tenth of the run and at the end.
# Usage: live-soak.sh <build folder> [--minutes M | --cycles N] [--no-screen]
set -euo pipefail
build="$(cd "$1" && pwd)"
shift
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../tests/e2e/install-deps.sh" "$build/e2e" >/dev/null
NODE_PATH="$build/e2e/node_modules" exec node "$here/live-soak.js" "$build/out" "$@"
