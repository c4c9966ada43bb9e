#!/usr/bin/env bash
# The cleaner against its references, side by side in one run on the same warm-cache fixtures:
#   scan of 1,000,000 files in 10,000 folders   vs  du -sb      (goal: at most 1.3x)
#   clean of 200,000 files                       vs  find -delete (goal: at most 1.2x)
#   peak resident memory of that scan per candidate              (goal: at most 64 bytes)
#   get_scan_status while that scan runs in the background       (goal: median < 50 us, none > 5 ms)
#   bench/cleaner_bench.sh [FIXTURE_DIR]     (default: build-bench-fixtures in the project)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
FIX=${1:-$ROOT/build-bench-fixtures}
BUILD=${VELMO_BENCH_BUILD:-$ROOT/build-bench}
RUNS=${VELMO_BENCH_RUNS:-5}
mkdir -p "$FIX" "$BUILD/results"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_BUILD_BENCH=ON >/dev/null
ninja -C "$BUILD" -j"${VELMO_JOBS:-2}" cleaner_bench >/dev/null
B=$BUILD/bench/cleaner_bench

SCAN=$FIX/scan-1m
if [ ! -f "$FIX/scan-1m.ready" ]; then
  rm -rf "$SCAN"
  echo "building 1,000,000 files in 10,000 folders below $SCAN ..."
  "$B" make "$SCAN" 10000 100
  touch "$FIX/scan-1m.ready"
fi

echo "== warm cache"
du -sb "$SCAN" >/dev/null
"$B" scan "$SCAN" >/dev/null

echo "== scan vs du -sb ($RUNS runs each)"
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$BUILD/results/scan.json" \
  -n scan "$B scan $SCAN" -n du "du -sb $SCAN"

echo "== memory of one scan"
"$B" scan "$SCAN" | tee "$BUILD/results/scan-memory.json"

echo "== polling during a background scan"
"$B" poll "$SCAN" | tee "$BUILD/results/poll.json"

CLEAN=$FIX/clean-200k
echo "== clean vs find -delete over 200,000 files in 2,000 folders ($RUNS runs each)"
hyperfine -N --runs "$RUNS" --export-json "$BUILD/results/clean.json" \
  --prepare "$B make $CLEAN 2000 100" \
  -n clean "$B clean $CLEAN" -n find "find $CLEAN -mindepth 1 -delete"
rm -rf "$CLEAN"

python3 - "$BUILD/results" <<'PY'
import json, sys, os
d = sys.argv[1]
def means(name):
    r = json.load(open(os.path.join(d, name)))["results"]
    return {x["command"]: (x["median"], x["user"] + x["system"]) for x in r}
s, c = means("scan.json"), means("clean.json")
mem = json.load(open(os.path.join(d, "scan-memory.json")))
poll = json.load(open(os.path.join(d, "poll.json")))
print()
# Wall time swings with whatever else the machine runs; processor time (user + system) is
# shown beside it.
print("what                      ours (wall / cpu)      reference (wall / cpu)   wall   cpu    goal")
for label, t, ours, ref, goal in (("scan 1M files", s, "scan", "du", "1.3x"),
                                  ("clean 200k files", c, "clean", "find", "1.2x")):
    (ow, oc), (rw, rc) = t[ours], t[ref]
    print(f"{label:<25} {ow:7.3f} s / {oc:6.3f} s   {ref:<5} {rw:7.3f} s / {rc:6.3f} s  "
          f"{ow/rw:5.2f}x {oc/rc:5.2f}x  <= {goal}")
print(f"scan memory               {mem['bytes_per_candidate']:8.1f} B/candidate ({mem['candidates']} candidates)      <= 64 B")
p, r = poll["poll"], poll["reference_copy"]
print(f"status polling            median {p['median_us']:.2f} us, p99 {p['p99_us']:.2f} us, max {p['max_us']:.0f} us, "
      f"{p['over_5ms']} of {p['count']} over 5 ms      median < 50 us, none > 5 ms")
print(f"  (same loop, lock-free copy of a snapshot: max {r['max_us']:.0f} us, {r['over_5ms']} over 5 ms)")
PY
