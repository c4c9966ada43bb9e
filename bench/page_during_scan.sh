#!/usr/bin/env bash
# The page during a large background scan: a scratch world whose temporary folder holds
# FILES files (default 1,000,000), velmorastine-web on it, and the page in headless chromium
# following the scan. Samples the page's JS heap, the poll round trips, a live-figures call
# beside the polls, the page's frame latency and the server's memory, before the scan (the
# reference), during it and after it. Not part of the test command: it takes minutes.
# Usage: bench/page_during_scan.sh BUILD_DIR [FILES]
# Output: bench/results/page_during_scan.jsonl (one sample a second) and a summary on stdout.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: bench/page_during_scan.sh BUILD_DIR [FILES]}" && pwd)
FILES=${2:-1000000}
E2E=$ROOT/tests/e2e
[ -x "$BUILD/velmorastine-web" ] || { echo "build velmorastine-web first" >&2; exit 2; }
[ -d "$E2E/node_modules/playwright-core" ] ||
  (cd "$E2E" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/velmo-bench.XXXXXX")
mkdir -p "$ROOT/bench/results" "$SCRATCH/runner/home" "$SCRATCH/runner/tmp"
SERVER_PID=
cleanup() {
  [ -n "$SERVER_PID" ] && { kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; }
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

mapfile -t WORLD_ENV < <(node "$E2E/fixture.mjs" "$SCRATCH/world")
echo "making $FILES files..."
python3 - "$SCRATCH/world/temp/bulk" "$FILES" <<'PY'
import os, sys
root, total = sys.argv[1], int(sys.argv[2])
per_dir = 1000
for d in range((total + per_dir - 1) // per_dir):
    folder = os.path.join(root, f"d{d:05d}")
    os.makedirs(folder)
    for f in range(min(per_dir, total - d * per_dir)):
        os.close(os.open(os.path.join(folder, f"cache_{f:04d}.tmp"), os.O_CREAT | os.O_WRONLY, 0o644))
PY
echo "made $(date +%T)"

env -i PATH="$PATH" LANG=C.UTF-8 "${WORLD_ENV[@]}" "$BUILD/velmorastine-web" --ui-dir "$ROOT/ui" \
  >"$SCRATCH/server.out" 2>"$SCRATCH/server.err" &
SERVER_PID=$!
LINE=
for _ in $(seq 300); do
  LINE=$(head -n1 "$SCRATCH/server.out" 2>/dev/null || true)
  [ -n "$LINE" ] && break
  sleep 0.1
done
[ -n "$LINE" ] || { echo "no address line" >&2; cat "$SCRATCH/server.err" >&2; exit 1; }

HOME=$SCRATCH/runner/home TMPDIR=$SCRATCH/runner/tmp E2E_DIR=$E2E BENCH_SCRATCH=$SCRATCH \
  BENCH_URL=${LINE#Velmorastine: } BENCH_SERVER_PID=$SERVER_PID \
  BENCH_OUT=$ROOT/bench/results/page_during_scan.jsonl \
  node "$ROOT/bench/page_during_scan.mjs"
