#!/usr/bin/env bash
# Installs the locked Node packages of the end-to-end tests into the given folder (npm ci), once per
# lock file. Exits 77 (skip) when node or npm is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
target="$1"
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "SKIPPED: node and npm are needed for the end-to-end tests"
  exit 77
fi
mkdir -p "$target"
if [ -d "$target/node_modules" ] && cmp -s "$here/package-lock.json" "$target/package-lock.json"; then
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$target/"
cd "$target"
rm -rf node_modules
if ! npm ci --no-audit --no-fund --loglevel=error; then
  rm -f package-lock.json
  echo "SKIPPED: npm ci could not install the locked packages; the end-to-end tests skip"
  exit 77
fi
