#!/usr/bin/env bash
# Runs a Windows program under Wine in the scratch environment of wine-env.sh; the cross
# build's ctest uses it as its emulator. Outside scripts/test-wine.sh it prepares the
# environment itself (slower: Wine's services are warmed on every call), and the wineserver
# it starts ends a minute after its last program.
#   scripts/wine-run.sh program.exe [args...]
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-env.sh
source "$HERE/wine-env.sh"
if [ "${VELMO_WINE_READY:-}" != "$VELMO_WINE_ROOT" ]; then
  velmo_wine_start 60
fi
# Test discovery reads the list of test names; Windows' text-mode output ends its lines
# with CR LF, which would become part of every name.
for a in "$@"; do
  if [ "$a" = "--gtest_list_tests" ]; then
    set +e
    wine "$@" | tr -d '\r'
    rc=${PIPESTATUS[0]}
    exit "$rc"
  fi
done
exec wine "$@"
