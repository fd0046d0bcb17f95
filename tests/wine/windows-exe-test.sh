#!/usr/bin/env bash
# Checks the Windows executables of a MinGW-w64 build: linked statically (no
# MinGW runtime DLL among the imports), ovrixcfg.exe in the GUI subsystem,
# and the exit codes 0 and 1 of that GUI program coming back through Wine.
# Usage: windows-exe-test.sh BUILD_DIR
set -uo pipefail
build=${1:?usage: $0 BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for exe in "$build"/ovrixcfg.exe "$build"/ovrixctl.exe "$build"/ovrixemu.exe; do
  [[ -f "$exe" ]] || continue
  imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  runtime=$(grep -iE '^(libstdc\+\+|libgcc|libwinpthread)' <<<"$imports")
  [[ -z "$runtime" ]] || fail "$(basename "$exe") imports the MinGW runtime: $runtime"
done

cfg=$build/ovrixcfg.exe
[[ -f "$cfg" ]] || { echo "FAIL: $cfg is missing" >&2; exit 1; }
headers=$("$objdump" -p "$cfg")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "ovrixcfg.exe is not a GUI program"

# Exit codes of the GUI program: nothing to do gives 1; "-setdefault" always 0.
expect_exit() {
  local expected=$1
  shift
  local output
  output=$("$here/wine-run.sh" "$cfg" "$@" 2>&1)
  local status=$?
  [[ $status -eq $expected ]] || fail "ovrixcfg.exe $* exited $status, expected $expected"
  [[ -z "$output" ]] || fail "ovrixcfg.exe $* printed: $output"
}
expect_exit 1
expect_exit 1 -help
expect_exit 0 "ovrixtest no such printer" -setdefault

# ovrixctl.exe: a console program whose output and exit codes come back.
ctl=$build/ovrixctl.exe
if [[ -f "$ctl" ]]; then
  grep -q 'Subsystem.*(Windows CUI)' <<<"$("$objdump" -p "$ctl")" || fail "ovrixctl.exe is not a console program"
  listing=$(mktemp)
  "$here/wine-run.sh" "$ctl" keys >"$listing" 2>/dev/null
  status=$?
  keys=$(tr -d '\r' <"$listing")
  rm -f "$listing"
  [[ $status -eq 0 ]] || fail "ovrixctl.exe keys exited $status"
  [[ $(grep -c . <<<"$keys") -eq 152 ]] || fail "ovrixctl.exe keys printed $(grep -c . <<<"$keys") lines, not 152"
  grep -q "^general.stsdlgtransparency"$'\t'"general.opacity"$'\t'"8-bit"$'\t' <<<"$keys" ||
    fail "ovrixctl.exe keys does not list general.stsdlgtransparency with its second name"
  expect_ctl_exit() {
    local expected=$1
    shift
    "$here/wine-run.sh" "$ctl" "$@" >/dev/null 2>&1
    local got=$?
    [[ $got -eq $expected ]] || fail "ovrixctl.exe $* exited $got, expected $expected"
  }
  expect_ctl_exit 2 frobnicate
  expect_ctl_exit 2 get --printer "ovrixtest no such printer"
  expect_ctl_exit 3 get image.qfactor --printer "ovrixtest no such printer"
else
  fail "$ctl is missing"
fi

if [[ $failures -gt 0 ]]; then
  exit 1
fi
echo "windows executables: static, GUI and console subsystems, output and exit codes come back"
