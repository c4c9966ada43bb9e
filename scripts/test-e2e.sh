#!/usr/bin/env bash
# The page's end-to-end tests: velmorastine-web in a scratch world (every base folder and the
# registry stand-in point at fixtures), driven by Debian's chromium through playwright-core.
# Usage: scripts/test-e2e.sh BUILD_DIR   (BUILD_DIR holds a built velmorastine-web)
# E2E_KEEP=1 keeps the scratch folder for a look afterwards.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: scripts/test-e2e.sh BUILD_DIR}" && pwd)
WEB=$BUILD/velmorastine-web
E2E=$ROOT/tests/e2e

[ -x "$WEB" ] || { echo "test-e2e: $WEB is missing; build the velmorastine-web target" >&2; exit 2; }
[ -x /usr/bin/chromium ] || { echo "test-e2e: /usr/bin/chromium is missing (scripts/setup.sh)" >&2; exit 2; }
if [ ! -d "$E2E/node_modules/playwright-core" ]; then
  (cd "$E2E" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/velmo-e2e.XXXXXX")
ARTIFACTS=$E2E/artifacts
mkdir -p "$ARTIFACTS"
SERVER_PID=
cleanup() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  cp "$SCRATCH/server.err" "$ARTIFACTS/server.err" 2>/dev/null || true
  if [ "${E2E_KEEP:-}" = 1 ]; then echo "test-e2e: scratch kept in $SCRATCH"; else rm -rf "$SCRATCH"; fi
}
trap cleanup EXIT

# The server sees only the fixture's folders: a clean environment, nothing of the real user's.
mapfile -t WORLD_ENV < <(node "$E2E/fixture.mjs" "$SCRATCH/world")
env -i PATH="$PATH" LANG=C.UTF-8 "${WORLD_ENV[@]}" "$WEB" --ui-dir "$ROOT/ui" \
  >"$SCRATCH/server.out" 2>"$SCRATCH/server.err" &
SERVER_PID=$!

LINE=
for _ in $(seq 300); do
  LINE=$(head -n1 "$SCRATCH/server.out" 2>/dev/null || true)
  [ -n "$LINE" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || { echo "test-e2e: server ended:" >&2; cat "$SCRATCH/server.err" >&2; exit 1; }
  sleep 0.1
done
case "$LINE" in
  "Velmorastine: http://127.0.0.1:"*"/#token="*) ;;
  *) echo "test-e2e: no address line from the server (got: '$LINE')" >&2; exit 1 ;;
esac

# The test runner and the browser keep their own scratch home and temporary folder too.
mkdir -p "$SCRATCH/runner/home" "$SCRATCH/runner/tmp"
HOME=$SCRATCH/runner/home TMPDIR=$SCRATCH/runner/tmp \
  E2E_URL=${LINE#Velmorastine: } E2E_WORLD=$SCRATCH/world E2E_SCRATCH=$SCRATCH E2E_ARTIFACTS=$ARTIFACTS \
  node --test --test-concurrency=1 --test-timeout=300000 "$E2E"/tests/*.test.mjs
