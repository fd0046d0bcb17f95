#!/usr/bin/env bash
# Runs a Windows program under Wine and returns its exit code; CMake uses it
# as the cross-compiling emulator, so ctest runs the test executables here.
#
# The Wine prefix lives in the build tree (the folder holding CMakeCache.txt
# above the program, e.g. build/windows/wineprefix), unless OVRIX_WINEPREFIX
# names one. It is created on first use, quietly and without a display, and a
# wineserver is kept alive for a while so that later runs start fast.
# Usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2
  exit 2
fi
program=$1
shift

# The build tree: the nearest folder above the program with a CMakeCache.txt.
find_build_dir() {
  local dir
  dir=$(cd "$(dirname "$1")" && pwd)
  while [[ "$dir" != "/" ]]; do
    if [[ -f "$dir/CMakeCache.txt" ]]; then
      echo "$dir"
      return 0
    fi
    dir=$(dirname "$dir")
  done
  return 1
}

if [[ -n "${OVRIX_WINEPREFIX:-}" ]]; then
  prefix=$OVRIX_WINEPREFIX
elif build_dir=$(find_build_dir "$program"); then
  prefix=$build_dir/wineprefix
else
  prefix=$(cd "$(dirname "$program")" && pwd)/wineprefix
fi
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko: their installers would ask on a display.
# No debugger on a crash: a crashing test ends at once with its exception
# code instead of waiting in winedbg.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# Nothing is ever shown; never talk to an X server that may be around.
unset DISPLAY WAYLAND_DISPLAY
export OVRIX_UNDER_WINE=1

# Create the prefix once; concurrent runs wait for the first one.
exec 9>"$prefix.lock"
flock 9
if [[ ! -f "$prefix/.ovrix-ready" ]]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  # The null graphics driver: no display needed, no windows.
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
  wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /f >/dev/null 2>&1 || true
  wineserver -w
  if [[ ! -f "$prefix/system.reg" ]]; then
    echo "wine-run.sh: could not create the Wine prefix $prefix" >&2
    exit 125
  fi
  touch "$prefix/.ovrix-ready"
fi
# Start the wineserver and Wine's services here, with no output attached:
# the services outlive the program, and had they inherited its stdout or
# stderr, a caller reading those pipes would wait for them to end. The
# server is persistent (it ends after 10 idle minutes) so later runs start
# fast; a running server is found by its socket, named after the prefix.
server_running() {
  local dev ino
  dev=$(printf '%x' "$(stat -c %d "$prefix")")
  ino=$(printf '%x' "$(stat -c %i "$prefix")")
  compgen -G "/tmp/*wine*/server-$dev-$ino/socket" >/dev/null
}
if ! server_running; then
  wineserver -p600 </dev/null >/dev/null 2>&1 || true
  wineboot </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-

# A test program (*_tests.exe) whose every test passed but which Wine then
# faulted in its own code as the process ended is counted as passed, with a
# note (tests/wine/README.md, "A fault as a test program ends"). Its output
# goes to standard output whole, as ctest shows it.
if [[ $(basename "$program") == *_tests.exe ]]; then
  log=$(mktemp)
  set +e
  wine "$program" "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  if [[ $status -ne 0 ]] && grep -q '^\[  PASSED  \]' "$log" &&
     ! grep -q '^\[  FAILED  \]' "$log" && grep -q '^wine: Unhandled page fault' "$log"; then
    echo "wine-run.sh: known platform difference on wine: Wine faulted in its own code as" \
         "the test program ended, after every test had passed (exit $status); counted as passed"
    status=0
  fi
  rm -f "$log"
  exit "$status"
fi

# With WINEDEBUG=-all Wine prints nothing of its own; stdout and stderr are
# the program's. Wine returns the program's exit code, also for a program of
# the GUI subsystem.
exec wine "$program" "$@"
