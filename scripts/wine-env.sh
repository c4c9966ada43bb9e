# Sourced: prepares a scratch Wine environment below one root folder and exports it.
#   VELMO_WINE_ROOT=DIR source scripts/wine-env.sh    (default root: a folder in /tmp)
# Wine maps drive Z: to the host's "/" and puts its recycle bin in the Linux trash of
# XDG_DATA_HOME, so every folder that Wine or a test may write to is kept below ROOT.
# `velmo_wine_start` makes the prefix once and starts a persistent wineserver;
# `velmo_wine_stop` ends that server.

VELMO_WINE_ROOT=${VELMO_WINE_ROOT:-${TMPDIR:-/tmp}/velmo-wine-$(id -u)}
mkdir -p "$VELMO_WINE_ROOT"
VELMO_WINE_ROOT=$(cd "$VELMO_WINE_ROOT" && pwd -P)
export VELMO_WINE_ROOT

for _d in prefix home xdg-data xdg-config xdg-cache tmp; do mkdir -p "$VELMO_WINE_ROOT/$_d"; done
unset _d

export WINEPREFIX=$VELMO_WINE_ROOT/prefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$VELMO_WINE_ROOT/home
export XDG_DATA_HOME=$VELMO_WINE_ROOT/xdg-data
export XDG_CONFIG_HOME=$VELMO_WINE_ROOT/xdg-config
export XDG_CACHE_HOME=$VELMO_WINE_ROOT/xdg-cache
export TMPDIR=$VELMO_WINE_ROOT/tmp
# No windows on the developer's screen: console programs need no display.
unset DISPLAY WAYLAND_DISPLAY

# Starts the persistent wineserver (making the prefix first when it is new) and warms up
# Wine's services with their outputs on /dev/null: started by the first test instead, they
# would inherit ctest's pipes and keep it waiting forever.
velmo_wine_start() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
  fi
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1
}

velmo_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
}
