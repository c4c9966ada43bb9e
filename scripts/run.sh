#!/usr/bin/env bash
# Sets up the machine, builds the desktop program and runs it.
#   bash scripts/run.sh            run the window; without a display, run it on a virtual one,
#                                  save a screenshot after a few seconds and keep running
#                                  until Ctrl+C
#   bash scripts/run.sh --once     without a display: exit after the screenshot
#                                  (same as VELMO_RUN_ONCE=1)
# Environment: VELMO_BUILD_ROOT (default build/), VELMO_JOBS, VELMO_SCREENSHOT (file to write),
# VELMO_SCREENSHOT_DELAY (seconds after the window appears, default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
ONCE=${VELMO_RUN_ONCE:-0}
for arg in "$@"; do
  case $arg in
    --once) ONCE=1 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
BUILD=${VELMO_BUILD_ROOT:-$ROOT/build}/run
SHOT=${VELMO_SCREENSHOT:-$BUILD/screenshot.png}
DELAY=${VELMO_SCREENSHOT_DELAY:-5}

bash scripts/setup.sh
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_TEST_HOOKS=OFF >/dev/null
ninja -C "$BUILD" -j"${VELMO_JOBS:-$(nproc)}" velmorastine
BIN=$BUILD/velmorastine

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BIN"
fi

# No display: a virtual one, a screenshot once the window has drawn, then keep running.
echo "No display found: running Velmorastine on a virtual display (Xvfb)."
SHOT=$(realpath -m "$SHOT")
mkdir -p "$(dirname "$SHOT")"
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  bin=$1 shot=$2 delay=$3 once=$4
  "$bin" & pid=$!
  trap "kill $pid 2>/dev/null" INT TERM EXIT
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "^Velmorastine\$" >/dev/null 2>&1 && break
    kill -0 $pid 2>/dev/null || { wait $pid; exit $?; }
    sleep 0.1
  done
  sleep "$delay"
  if import -window root -crop 1440x900+0+0 +repage "$shot"; then
    echo "Screenshot of the window: $shot"
  else
    echo "Could not take a screenshot." >&2
  fi
  [ "$once" = 1 ] && exit 0
  echo "Velmorastine keeps running on the virtual display; press Ctrl+C to end it."
  wait $pid
' run-velmorastine "$BIN" "$SHOT" "$DELAY" "$ONCE"
