#!/usr/bin/env bash
# Builds the tool, prepares an emulated Windows machine with the product's
# printer, runs one configuration change on it and shows what changed.
# Usage: bash tools/quickstart.sh [KEY=VALUE]   (default image.fileformat=3)
#
# Needs cmake (3.25 or later), ninja, python3 and g++; GoogleTest only when it is
# installed (without it the build folder is configured without the tests).
# Builds with CMAKE_BUILD_PARALLEL_LEVEL jobs, 2 unless set.
# With OVRIXEMU_ROOT exported the run uses (and keeps) that machine, adding
# the printer only when it is missing; otherwise it makes a machine in a
# temporary folder and removes it at the end. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
assignment=${1:-image.fileformat=3}

if [ ! -f build/linux/CMakeCache.txt ]; then
  configure=(cmake --preset linux)
  command -v ccache >/dev/null && configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if ! printf '#include <gtest/gtest.h>\n#include <gmock/gmock.h>\n' |
       "${CXX:-c++}" -fsyntax-only -x c++ - >/dev/null 2>&1; then
    echo "GoogleTest not found: configuring without the tests (install libgtest-dev and"
    echo "libgmock-dev, then run 'cmake --preset linux -DOVRIX_TESTS=ON' to build them)"
    configure+=(-DOVRIX_TESTS=OFF)
  fi
  "${configure[@]}" >/dev/null
fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
cmake --build --preset linux --target ovrixcfg ovrixemu >/dev/null

bin=build/linux
if [ -n "${OVRIXEMU_ROOT:-}" ]; then
  echo "using the machine in OVRIXEMU_ROOT, kept afterwards"
else
  scratch=$(mktemp -d)
  trap 'rm -rf -- "$scratch"' EXIT
  export OVRIXEMU_ROOT=$scratch/machine
  echo "using a temporary machine, removed afterwards (export OVRIXEMU_ROOT to keep one)"
fi
"$bin/ovrixemu" init
if ! "$bin/ovrixemu" printers | cut -f1 | grep -qx "Qx Fax"; then
  "$bin/ovrixemu" add-printer "Qx Fax" --driver-data tests/fixtures/qxfax.gpd
fi
"$bin/ovrixemu" printers

echo
echo "\$ ovrixcfg \"Qx Fax\" $assignment"
set +e
"$bin/ovrixcfg" "Qx Fax" "$assignment"
echo "exit code $?"
set -e

echo
echo "files in the product's per-user folder:"
find "$OVRIXEMU_ROOT/drive_c/users" -path '*/qxpfaxprinter50/*' -type f | sort | while IFS= read -r f; do
  echo "---- ${f#"$OVRIXEMU_ROOT"/}"
  # Settings files are UTF-16LE with a byte-order mark; show them as text.
  if [ "$(head -c 2 "$f" | od -An -tx1 | tr -d ' ')" = "fffe" ]; then
    iconv -f UTF-16 -t UTF-8 "$f"
  else
    cat "$f"
  fi
done
