#!/usr/bin/env bash
# Runs the window smoke test under a virtual display.
#   bash scripts/test-window.sh <build dir configured with -DVELMO_TEST_HOOKS=ON>
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:?usage: test-window.sh <build dir>}
for tool in xvfb-run xdotool xprop import convert identify python3; do
  command -v "$tool" >/dev/null || { echo "test-window.sh: $tool missing (run scripts/setup.sh)" >&2; exit 2; }
done
# The default screen (1280x1024) would cut a 1440-wide window.
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$ROOT/tests/window/smoke.sh" "$BUILD"
