#!/usr/bin/env bash
# Smoke test of the real window. Runs inside an X display (scripts/test-window.sh starts Xvfb):
#   bash tests/window/smoke.sh <build dir>   (the build must have VELMO_TEST_HOOKS=ON)
# Every variable that names a user folder points into a scratch folder, and the program runs
# from a copy whose folder name holds a space and a non-ASCII letter.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:?usage: smoke.sh <build dir>}" && pwd)
BIN=$BUILD/velmorastine
ART=$BUILD/window-artifacts
mkdir -p "$ART"
[ -x "$BIN" ] || { echo "missing $BIN" >&2; exit 2; }
: "${DISPLAY:?smoke.sh needs an X display (run it through scripts/test-window.sh)}"

SCRATCH=$(mktemp -d /tmp/velmo-window.XXXXXX)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

for v in LOCALAPPDATA WINDIR TMPDIR TEMP TMP APPDATA PROGRAMDATA HOME USERPROFILE XDG_DATA_HOME \
         XDG_CACHE_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR; do
  d=$SCRATCH/env/$v; mkdir -p "$d"; chmod 700 "$d"; export "$v=$d"
done
export VELMORASTINE_REGISTRY_FILE=$SCRATCH/env/registry.json
unset VELMO_TEST_SCRIPT VELMO_TEST_FAIL_STARTUP VELMO_TEST_TRACE

FAILS=0
pass() { echo "ok   - $* [${SECONDS}s]"; }
fail() { echo "FAIL - $* [${SECONDS}s]"; FAILS=$((FAILS + 1)); }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

# A resource folder: the program, the page and (optionally) the icon, beside each other.
make_resources() {  # dir, with-icon(yes|no)
  local dir=$1
  mkdir -p "$dir/assets"
  cp "$BIN" "$dir/velmorastine"
  mkdir -p "$dir/ui"
  tar -C "$BUILD/ui/" --exclude=./node_modules -cf - . | tar -C "$dir/ui" -xf -
  if [ "$2" = yes ]; then
    if [ -f "$BUILD/assets/Velmorastine.ico" ]; then cp "$BUILD/assets/Velmorastine.ico" "$dir/assets/"
    else convert -size 32x32 xc:'#2f81f7' "$dir/assets/Velmorastine.ico"; fi
  fi
}

window_id() {  # the program's main window (title exactly the program's name), waiting up to $1 s
  local end=$((SECONDS + $1)) id
  while [ $SECONDS -lt $end ]; do
    id=$(xdotool search --onlyvisible --name '^Velmorastine$' 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

geometry() { xdotool getwindowgeometry "$1" | awk '/Geometry:/ {print $2}'; }

wait_geometry() {  # id, expected WxH, seconds
  local end=$((SECONDS + $3))
  while [ $SECONDS -lt $end ]; do
    [ "$(geometry "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

wait_exit() {  # pid, seconds -> exit status (124 when it had to be killed)
  local end=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then kill "$1"; wait "$1" 2>/dev/null; return 124; fi
  wait "$1"
}

# --- 1. The main run: odd folder name, no icon, bridge, sections, navigation, minimum size ----
echo "# main window from a folder with a space and a non-ASCII letter, without an icon"
RES="$SCRATCH/Zasoby ą"
make_resources "$RES" no
OUT=$SCRATCH/main.out; ERR=$SCRATCH/main.err
VELMO_TEST_SCRIPT=$HERE/page_checks.js VELMO_TEST_TRACE=1 "$RES/velmorastine" >"$OUT" 2>"$ERR" &
PID=$!; PIDS+=("$PID")
if WID=$(window_id 40); then
  pass "window shown"
  check "title is Velmorastine" test "$(xprop -id "$WID" _NET_WM_NAME | sed 's/.*= "\(.*\)"$/\1/')" = Velmorastine
  check "initial size 1440x900" wait_geometry "$WID" 1440x900 5
  check "no icon of its own without assets/Velmorastine.ico" \
    bash -c "xprop -id $WID _NET_WM_ICON | grep -q 'not found'"
  # Screenshot once the page has had its first answer and painted it.
  for _ in $(seq 100); do grep -q first-reply "$ERR" && break; sleep 0.1; done
  sleep 2
  import -window root "$ART/window.png"
  # A window that draws nothing leaves two colours on the screen (background and root).
  check "screenshot shows the page ($ART/window.png)" \
    test "$(identify -format %k "$ART/window.png" 2>/dev/null || echo 0)" -gt 50
  xdotool windowsize "$WID" 800 600
  check "resize to 800x600 ends at 1120x720" wait_geometry "$WID" 1120x720 10
else
  fail "window shown"
fi
wait_exit "$PID" 90; STATUS=$?
cp "$OUT" "$ART/page_checks.json"; cp "$ERR" "$ART/main.stderr"
check "page checks finished (status $STATUS)" test "$STATUS" = 0
if [ "$STATUS" = 0 ]; then
  python3 "$HERE/check_page.py" "$OUT"; FAILS=$((FAILS + $?))
fi

# --- 2. With an icon: the window carries it, can be enlarged freely, and quits at once while a
# background scan is still walking a large temporary folder.
echo "# window with an icon"
RES2="$SCRATCH/with icon"
make_resources "$RES2" yes
python3 -c 'import os,sys
for d in range(200):
    p = os.path.join(sys.argv[1], "junk", str(d)); os.makedirs(p)
    for f in range(100): open(os.path.join(p, f"{f}.tmp"), "w").write("x")' "$TMPDIR"
VELMO_TEST_SCRIPT=$HERE/enlarge_then_quit.js "$RES2/velmorastine" >"$SCRATCH/icon.out" 2>"$SCRATCH/icon.err" &
PID=$!; PIDS+=("$PID")
if WID=$(window_id 40); then
  check "icon set from assets/Velmorastine.ico" \
    bash -c "xprop -id $WID _NET_WM_ICON | grep -q 'Icon ('"
  xdotool windowsize "$WID" 1600 1000
  check "enlarged to 1600x1000" wait_geometry "$WID" 1600x1000 10
else
  fail "window with icon shown"
fi
wait_exit "$PID" 40; STATUS=$?
check "quit while a scan runs ends the program normally (status $STATUS)" test "$STATUS" = 0
check "the scan was still running when the program quit" \
  grep -q '"scan_running":true' "$SCRATCH/icon.out"
rm -rf "$TMPDIR/junk"

# --- 3. A failed start-up: message on stderr, a dialog, no main window, non-zero status ------
startup_failure() {  # label; the program's environment is prepared by the caller
  local label=$1 err=$SCRATCH/fail.err
  "$RES/velmorastine" >/dev/null 2>"$err" &
  local pid=$! did="" end=$((SECONDS + 30))
  PIDS+=("$pid")
  while [ -z "$did" ] && [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null; do
    did=$(xdotool search --onlyvisible --name 'błąd uruchomienia' 2>/dev/null | head -n1); sleep 0.1
  done
  check "$label: error dialog shown" test -n "$did"
  check "$label: no main window" bash -c "! xdotool search --onlyvisible --name '^Velmorastine$' >/dev/null"
  [ -n "$did" ] && { xdotool windowfocus --sync "$did"; xdotool key --clearmodifiers Return; }
  wait_exit "$pid" 15; local status=$?
  check "$label: non-zero exit (status $status)" bash -c "[ $status -ne 0 ] && [ $status -ne 124 ]"
  check "$label: message on stderr" grep -q 'nie udało się uruchomić programu' "$err"
  cat "$err" >>"$ART/startup_failure.stderr"
}
echo "# start-up failures"
: >"$ART/startup_failure.stderr"
VELMO_TEST_FAIL_STARTUP="Nie można utworzyć folderu stanu." startup_failure "bridge failure"

# A file where the startup manager's state folder must go. Whether the bridge already builds
# that service shows in the command-line host, which builds the same Api.
BLOCKED=$SCRATCH/blocked; mkdir -p "$BLOCKED"; : >"$BLOCKED/Velmorastine"
if ! echo '{"op":"get_live_stats"}' | APPDATA=$BLOCKED "$BUILD/velmorastine-bridge" >/dev/null 2>&1; then
  APPDATA=$BLOCKED startup_failure "state folder blocked by a file"
else
  echo "skip - state folder blocked by a file (the bridge does not create it yet)"
fi

# --- 4. No display at all: a message, non-zero status ---------------------------------------
env -u DISPLAY -u WAYLAND_DISPLAY "$RES/velmorastine" >/dev/null 2>"$SCRATCH/nodisplay.err"
check "without a display: non-zero exit" test $? -ne 0
check "without a display: message on stderr" grep -q DISPLAY "$SCRATCH/nodisplay.err"

echo
if [ "$FAILS" -eq 0 ]; then echo "window smoke test passed (artifacts in $ART)"; exit 0; fi
echo "window smoke test: $FAILS check(s) failed (artifacts in $ART)"; exit 1
