# Sourced: prepares a scratch Wine environment below one root folder and exports it.
#   VELMO_WINE_ROOT=DIR source scripts/wine-env.sh    (default root: a folder in /tmp)
# Wine maps drive Z: to the host's "/" and puts its recycle bin in the Linux trash of
# XDG_DATA_HOME, so every folder that Wine or a test may write to is kept below ROOT.
# `velmo_wine_start` makes the prefix once and starts a wineserver; `velmo_wine_stop` ends it.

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

# Makes the prefix when it is new. Callers running side by side take turns, so it is made
# only once; the lock's descriptor is not handed on to Wine's long-lived processes.
velmo_wine_prepare() {
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i </dev/null >/dev/null 2>&1 9>&-
      wineserver -w 9>&-
    fi
  ) 9>"$VELMO_WINE_ROOT/start.lock"
}

# Starts a wineserver that stays PERSIST seconds after its last program ("" = until
# velmo_wine_stop) and warms up Wine's services with their outputs on /dev/null: started by
# the first test instead, they would inherit ctest's pipes and keep it waiting forever. With
# PERSIST given, a server that already runs is used as it is (its services are up).
velmo_wine_start() {
  local persist=${1:-}
  velmo_wine_prepare
  (
    flock 9
    if wineserver -p$persist </dev/null >/dev/null 2>&1 9>&- || [ -z "$persist" ]; then
      wine cmd /c exit 0 </dev/null >/dev/null 2>&1 9>&-
    fi
  ) 9>"$VELMO_WINE_ROOT/start.lock"
}

velmo_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
}
