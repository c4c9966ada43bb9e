#!/usr/bin/env bash
# Sets up the machine and runs every test stage: unit tests, the same under AddressSanitizer +
# UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer, the real window under
# Xvfb, the Windows build under Wine, and the page in headless Chromium.
# Usage: scripts/test.sh [stage ...]   (stages: unit asan tsan window wine e2e; default all)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=${VELMO_BUILD_ROOT:-$ROOT/build/ci}
JOBS=${VELMO_JOBS:-$(nproc)}
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(unit asan tsan window wine e2e)

bash scripts/setup.sh

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

stage_start() { echo; echo "=== $1 ($(date +%T))"; }

for stage in "${stages[@]}"; do
  case $stage in
    unit)
      stage_start "unit tests"
      configure "$OUT/native" -DVELMO_TEST_HOOKS=ON
      ninja -C "$OUT/native" -j"$JOBS"
      ctest --test-dir "$OUT/native" -L unit --output-on-failure -j"$JOBS"
      ;;
    asan)
      stage_start "unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
      configure "$OUT/asan" -DVELMO_SANITIZE=address,undefined -DVELMO_BUILD_WINDOW=OFF
      ninja -C "$OUT/asan" -j"$JOBS"
      ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ctest --test-dir "$OUT/asan" -L unit --output-on-failure -j"$JOBS"
      ;;
    tsan)
      stage_start "concurrency tests under ThreadSanitizer"
      configure "$OUT/tsan" -DVELMO_SANITIZE=thread -DVELMO_BUILD_WINDOW=OFF
      ninja -C "$OUT/tsan" -j"$JOBS"
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir "$OUT/tsan" -L concurrency --output-on-failure -j"$JOBS"
      ;;
    window)
      stage_start "desktop window under Xvfb"
      [ -f "$OUT/native/CMakeCache.txt" ] || { configure "$OUT/native" -DVELMO_TEST_HOOKS=ON; }
      ninja -C "$OUT/native" -j"$JOBS"
      bash scripts/test-window.sh "$OUT/native"
      ;;
    wine)
      stage_start "Windows build under Wine"
      bash scripts/test-wine.sh "$OUT/win"
      ;;
    e2e)
      stage_start "page in headless Chromium"
      [ -f "$OUT/native/CMakeCache.txt" ] || { configure "$OUT/native" -DVELMO_TEST_HOOKS=ON; }
      ninja -C "$OUT/native" -j"$JOBS"
      node --test tests/page/
      bash scripts/test-e2e.sh "$OUT/native"
      ;;
    *) echo "unknown stage: $stage" >&2; exit 2 ;;
  esac
done
echo; echo "=== all stages passed: ${stages[*]}"
