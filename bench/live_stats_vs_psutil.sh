#!/usr/bin/env bash
# Times one get_live_stats() against python3-psutil taking the same readings
# (cpu_percent(None), virtual_memory(), cpu_freq(), disk_partitions(), disk_usage() of each
# partition, boot_time()) in the same run, and prints both medians side by side.
#   bench/live_stats_vs_psutil.sh [path/to/bench_live_stats]
# The bench program comes from a build with -DVELMO_BUILD_BENCH=ON (Release for real figures).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BENCH=${1:-$HERE/../build/bench-release/bench/bench_live_stats}
REPS=${VELMO_BENCH_REPS:-15}
PYTHON=${PYTHON:-/usr/bin/python3}
[ -x "$BENCH" ] || { echo "no bench program at $BENCH" >&2; exit 2; }
"$PYTHON" -c 'import psutil' 2>/dev/null || { echo "python3-psutil is missing" >&2; exit 2; }

ours_json=$("$BENCH" --benchmark_repetitions="$REPS" --benchmark_report_aggregates_only=true \
  --benchmark_format=json 2>/dev/null)

"$PYTHON" - "$REPS" "$ours_json" <<'PY'
import json, statistics, sys, time
import psutil

reps = int(sys.argv[1])
ours = json.loads(sys.argv[2])

def median_ns(name):
    for b in ours["benchmarks"]:
        if b["name"] == name + "_median":
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            return b["real_time"] * scale
    raise SystemExit("no median for " + name)

def psutil_readings():
    psutil.cpu_percent(None)
    psutil.virtual_memory()
    psutil.cpu_freq()
    for p in psutil.disk_partitions():
        try:
            psutil.disk_usage(p.mountpoint)
        except OSError:
            pass
    psutil.boot_time()

psutil_readings()
samples = []
for _ in range(reps):
    n = 0
    start = time.perf_counter_ns()
    while True:
        psutil_readings()
        n += 1
        elapsed = time.perf_counter_ns() - start
        if elapsed > 200_000_000 and n >= 10:
            break
    samples.append(elapsed / n)
theirs = statistics.median(samples)
live = median_ns("bm_get_live_stats")
stored = median_ns("bm_get_hardware_info_stored")

print(f"{'reading':<34}{'median per call':>18}")
print(f"{'get_live_stats (ours)':<34}{live / 1000:>15.1f} us")
print(f"{'psutil, same readings':<34}{theirs / 1000:>15.1f} us")
print(f"{'get_hardware_info, stored (ours)':<34}{stored / 1000:>15.3f} us")
print(f"psutil / ours = {theirs / live:.1f}x (goal: at least 5x)")
PY
