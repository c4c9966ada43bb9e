#!/usr/bin/env bash
# Installs what building, running and testing need (Debian packages, npm packages for the page tests).
# Safe to run again: apt-get only runs when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PKGS=(
  build-essential cmake ninja-build pkg-config python3
  libwebkit2gtk-4.1-dev nlohmann-json3-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  unicode-data
  xvfb x11-utils xdotool imagemagick
  g++-mingw-w64-x86-64-posix wine64 wine
  chromium libcpp-httplib-dev
  python3-psutil hyperfine
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Node.js with npm (the page tests): the machine's own when present, else Debian's.
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi

# Page tests: playwright-core drives Debian's chromium; it never downloads a browser.
if [ -f tests/e2e/package.json ] && [ ! -d tests/e2e/node_modules ]; then
  (cd tests/e2e && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
