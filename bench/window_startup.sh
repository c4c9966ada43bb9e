#!/usr/bin/env bash
# Start-up time and memory of the desktop window, under Xvfb.
#   bash bench/window_startup.sh <build dir with -DVELMO_TEST_HOOKS=ON> [runs=5]
# For each run: the time from starting the process to the page's first bridge answer (the
# program's test trace prints the moment it hands that answer over), then, once the page has
# settled, the proportional set size (PSS, from /proc/<pid>/smaps_rollup) summed over the program
# and every process it started (WebKit's web and network processes). Prints each run and the
# medians. Needs xvfb-run; runs itself under it when there is no display.
set -euo pipefail
BUILD=$(cd "${1:?usage: window_startup.sh <build dir> [runs]}" && pwd)
RUNS=${2:-5}
SETTLE=${VELMO_BENCH_SETTLE:-3}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$BUILD" "$RUNS"
fi

SCRATCH=$(mktemp -d /tmp/velmo-bench.XXXXXX)
trap 'rm -rf "$SCRATCH"' EXIT
for v in LOCALAPPDATA WINDIR TMPDIR TEMP TMP APPDATA PROGRAMDATA HOME USERPROFILE XDG_DATA_HOME \
         XDG_CACHE_HOME XDG_CONFIG_HOME; do
  mkdir -p "$SCRATCH/env/$v"; export "$v=$SCRATCH/env/$v"
done
export VELMORASTINE_REGISTRY_FILE=$SCRATCH/env/registry.json
# Keeps the window open while it is measured; the bench ends it.
echo 'await new Promise((r) => setTimeout(r, 120000)); return "held";' >"$SCRATCH/hold.js"

descendants() {  # pid -> the pid and all its descendants
  local p=$1 c
  echo "$p"
  for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do descendants "$c"; done
}

pss_kib() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

median() { sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

: >"$SCRATCH/times"; : >"$SCRATCH/pss"
for run in $(seq "$RUNS"); do
  err=$SCRATCH/run$run.err
  t0=$(date +%s%N)
  VELMO_TEST_TRACE=1 VELMO_TEST_SCRIPT=$SCRATCH/hold.js "$BUILD/velmorastine" >/dev/null 2>"$err" &
  pid=$!
  for _ in $(seq 600); do grep -q 'first-reply' "$err" && break; sleep 0.05; done
  t1=$(awk '/first-reply/ {print $3; exit}' "$err")
  [ -n "$t1" ] || { echo "run $run: no bridge answer within 30 s" >&2; cat "$err" >&2; kill "$pid"; exit 1; }
  ms=$(( (t1 - t0) / 1000000 ))
  sleep "$SETTLE"
  total=0; parts=""
  for p in $(descendants "$pid"); do
    k=$(pss_kib "$p"); total=$((total + k))
    parts+=" $(cat /proc/"$p"/comm 2>/dev/null || echo ?)=$((k / 1024))MiB"
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "run $run: first answer after ${ms} ms; PSS $((total / 1024)) MiB:$parts"
  echo "$ms" >>"$SCRATCH/times"; echo "$total" >>"$SCRATCH/pss"
done
echo "median over $RUNS runs: first bridge answer $(median <"$SCRATCH/times") ms;" \
     "PSS $(( $(median <"$SCRATCH/pss" | cut -d. -f1) / 1024 )) MiB (program + web processes)"
