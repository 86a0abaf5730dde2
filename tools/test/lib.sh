# What the shell tests share; each sources it first:  . "$(dirname "$0")/lib.sh"
# Sets root (the checkout) and test (the name in the test's messages; a script may set it after).
root="$(cd "$(dirname "$0")/../.." && pwd)"
test="$(basename "$0")"

# installMissing PACKAGE...: installs the packages the checks before found missing (none: nothing
# to do), through apt-get as root; as another user the test fails, naming them.
installMissing() {
  [ $# -gt 0 ] || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "$test: FAIL: missing $* (install them, e.g. apt-get install -y $*)"
    exit 1
  fi
  echo "installing: $*"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
}

# locateEngine: engine, the binary under test, by its absolute path: KESTROVA, else build/kestrova;
# the test fails when it is not there.
locateEngine() {
  engine="${KESTROVA:-$root/build/kestrova}"
  case "$engine" in /*) ;; *) engine="$PWD/$engine" ;; esac
  if [ ! -x "$engine" ]; then
    echo "$test: FAIL: no engine binary $engine (make build, or set KESTROVA)"
    exit 1
  fi
}

# useWine: wine quiet, with a prefix of its own in build-windows/wineprefix, made when missing.
useWine() {
  export WINEDEBUG=-all WINEPREFIX="$root/build-windows/wineprefix"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
}
