#!/usr/bin/env bash
# Cross-builds the program for Windows (mingw-w64) and runs every test that applies on Windows
# under Wine: the unit suite (label unit) and the Windows-only tests (label wine).
#   scripts/test-wine.sh [BUILD_DIR]     (default: build-win)
# Everything Wine may write to (prefix, home, trash, temporary files) is kept below
# BUILD_DIR/wine-scratch; the wineserver started here is stopped on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-$ROOT/build-win}
JOBS=${VELMO_JOBS:-$(nproc)}
mkdir -p "$BUILD"
BUILD=$(cd "$BUILD" && pwd -P)

export VELMO_WINE_ROOT=$BUILD/wine-scratch
# shellcheck source=wine-env.sh
source "$ROOT/scripts/wine-env.sh"

# Make the prefix while the build runs: that takes several seconds.
wine_log=$VELMO_WINE_ROOT/prepare.log
velmo_wine_prepare >"$wine_log" 2>&1 &
wine_pid=$!
trap 'wait "$wine_pid" 2>/dev/null; velmo_wine_stop' EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw64.cmake" >/dev/null
ninja -C "$BUILD" -j"$JOBS"

if ! wait "$wine_pid"; then
  cat "$wine_log" >&2
  echo "test-wine: could not make the Wine prefix" >&2
  exit 1
fi
# A server left from an earlier run may end in the middle of the tests: start our own, kept
# until the end.
velmo_wine_stop
velmo_wine_start
export VELMO_WINE_READY=$VELMO_WINE_ROOT
# The unit suite in parallel; the Windows-only tests one at a time, since they share the one
# Wine registry, recycle bin and shell.
ctest --test-dir "$BUILD" -L unit -LE wine --output-on-failure -j"$JOBS" --timeout 300
ctest --test-dir "$BUILD" -L wine --output-on-failure -j1 --timeout 300
