#!/usr/bin/env bash
# Measures the best-fit pairs of code page 1252 under Wine and writes the
# emulation's table. Needs x86_64-w64-mingw32-g++ and wine.
# Usage: tools/cp1252-best-fit/generate.sh   (from the repository root)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-g++ -O2 -static -o "$work/probe.exe" "$here/probe.cpp"
OVRIX_WINEPREFIX=${OVRIX_WINEPREFIX:-$work/wineprefix} \
  bash "$here/../../tests/wine/wine-run.sh" "$work/probe.exe" | tr -d '\r' > "$work/pairs.txt"
python3 "$here/make_table.py" "$work/pairs.txt" > "$here/../../src/platform/emu/cp1252_best_fit.inc"
echo "$(wc -l < "$work/pairs.txt") best-fit pairs written"
