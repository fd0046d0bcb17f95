#!/usr/bin/env bash
# Builds the linux, asan, windows and fuzz presets and runs every test.
# Usage: bash tests/run-all.sh [fuzz seconds per target, default 15: a brief run on
# the seed corpora; longer runs by hand]
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${1:-${OVRIX_FUZZ_SECONDS:-15}}
jobs=$(nproc)

step() { printf '\n==== %s\n' "$*"; }

for preset in linux asan windows; do
  step "build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

for preset in linux asan windows; do
  step "test $preset"
  ctest --preset "$preset" -j "$jobs"
done

step "fuzz ($fuzz_seconds s per target)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
bash tests/fuzz/run-fuzzers.sh build/fuzz "$fuzz_seconds"

# Last, so that a formatting slip never hides a test or fuzz result.
step "style: clang-format and clang-tidy over src/ and tools/"
bash tools/check-style.sh -j "$jobs"
