#!/usr/bin/env bash
# Runs every benchmark in one go and prints each figure beside its baseline,
# measured in the same run (see README.md for what each one measures).
# Never run in CI: CI only builds the benchmark programs.
#
# Usage: bench/run-all.sh [--quick] [--no-wine]
#   default   300 starts per process (30 under Wine), 30 generator rounds:
#             the size for figures, run by hand on a quiet machine
#   --quick   20 starts (5 under Wine), 5 rounds: a smoke run
#   --no-wine leaves out the Windows build under Wine
# Prerequisites (Debian): the build's own (see .ci/run), plus strace (the
# floor of the settings run), crudini (the .ini editor set against the
# tool), GNU time at /usr/bin/time (package `time`, peak memory), wine and
# the MinGW-w64 cross compiler for the Wine figures; valgrind optional
# (instruction counts).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=300 wine_runs=30 rounds=30 wine=1 min_time=0.2
for argument in "$@"; do
  case $argument in
    --quick) runs=20 wine_runs=5 rounds=5 min_time=0.02 ;;
    --no-wine) wine=0 ;;
    *) echo "usage: $0 [--quick] [--no-wine]" >&2; exit 2 ;;
  esac
done
for program in strace crudini /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "missing prerequisite: $program" >&2; exit 1; }
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
step() { printf '\n==== %s\n' "$*"; }

cmake --preset linux "${launcher[@]}" >/dev/null
cmake --build --preset linux -j2 --target ovrixcfg empty_main run_bench syscall_replay \
  settings_run_bench gpd_generate_bench profile_scale_bench email_body_bench >/dev/null
b=build/linux/bench
tool=build/linux/ovrixcfg
gpd=tests/fixtures/qxfax.gpd
callgrind=()
command -v valgrind >/dev/null && callgrind=(--callgrind)

step "native -show run against an empty process"
"$b/run_bench" "$tool" "$b/empty_main" "$gpd" --runs "$runs" "${callgrind[@]}"

step "native settings run against an empty process, its replayed calls, and crudini"
"$b/settings_run_bench" "$tool" "$b/empty_main" "$gpd" bench/fixtures --runs "$runs" \
  "${callgrind[@]}" --replay "$b/syscall_replay" --crudini "$(command -v crudini)"

step "feature keys against the settings run (e-mail, then watermark)"
"$b/settings_run_bench" "$tool" "$b/empty_main" "$gpd" bench/fixtures --runs "$runs" \
  --feature email.servername smtp1.example.com smtp2.example.com
"$b/settings_run_bench" "$tool" "$b/empty_main" "$gpd" bench/fixtures --runs "$runs" \
  --feature watermark.watermark_1.watermark "RECEIVED A" "RECEIVED B"

step "peak memory of one start (largest resident set, GNU time)"
kept=$("$b/settings_run_bench" "$tool" "$b/empty_main" "$gpd" bench/fixtures --runs 1 --keep \
       --crudini "$(command -v crudini)" |
       sed -n 's/^machine kept: OVRIXEMU_ROOT=//p')
peak() {
  local label=$1
  shift
  printf '%-44s %6s KB\n' "$label" \
    "$(OVRIXEMU_ROOT=$kept /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)"
}
peak "empty process" "$b/empty_main"
peak "ovrixcfg -show" "$tool" "Qx Fax" -show
peak "ovrixcfg settings run" "$tool" "Qx Fax" image.qfactor=82
peak "ovrixcfg e-mail key" "$tool" "Qx Fax" email.servername=smtp3.example.com
peak "ovrixcfg watermark key" "$tool" "Qx Fax" watermark.watermark_1.watermark=RECEIVED
peak "crudini --set, one key" "$(command -v crudini)" --set "$(dirname "$kept")/image.ini" image qfactor 82
rm -rf "$(dirname "$kept")"

step "ovrixctl set of 30 keys and export of every key against one ovrixcfg run"
cmake --build --preset linux -j2 --target ovrixctl ovrixemu syscall_replay >/dev/null
python3 bench/ctl_bench.py build/linux --runs "$wine_runs" --replay "$b/syscall_replay"

step "description file regeneration against a copy (100 KB, 1 MB, 10 MB)"
"$b/gpd_generate_bench" --runs "$rounds"

step "settings files as they grow"
"$b/profile_scale_bench" --benchmark_min_time="$min_time"

step "e-mail settings with a growing message file"
"$b/email_body_bench" --benchmark_min_time="$min_time"

if [[ $wine -eq 1 ]]; then
  step "Windows build under Wine against the unavoidable Win32 calls"
  cmake --preset windows "${launcher[@]}" -DOVRIX_BENCH=ON >/dev/null
  cmake --build --preset windows -j2 --target ovrixcfg ovrixctl ovrixemu win_floor >/dev/null
  python3 bench/wine_bench.py build/windows --runs "$wine_runs"
  python3 bench/ctl_bench.py build/windows --exe --runs "$wine_runs"
fi
