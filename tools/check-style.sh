#!/usr/bin/env bash
# Checks the formatting (.clang-format) and the clang-tidy checks
# (.clang-tidy) of src/ and tools/. Tidy reads the linux preset's
# compile_commands.json, so configure that preset first.
# Usage: tools/check-style.sh [--format | --tidy | --fix-format] [-j N]
#   --fix-format  reformats the files in place instead of checking them
set -uo pipefail
cd "$(dirname "$0")/.."
mode=all
jobs=2
while [[ $# -gt 0 ]]; do
  case $1 in
    --format) mode=format ;;
    --tidy) mode=tidy ;;
    --fix-format) mode=fix ;;
    -j) jobs=$2; shift ;;
    *) echo "usage: $0 [--format | --tidy | --fix-format] [-j N]" >&2; exit 2 ;;
  esac
  shift
done
clang_format=${CLANG_FORMAT:-clang-format}
clang_tidy=${CLANG_TIDY:-clang-tidy}
database=${OVRIX_COMPILE_DB:-build/linux}
status=0

sources() { git ls-files -- 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h'; }

if [[ $mode == fix ]]; then
  sources | xargs "$clang_format" -i --style=file
  git diff --stat -- src tools | tail -1
  exit 0
fi

if [[ $mode == all || $mode == format ]]; then
  unformatted=$(sources | while read -r f; do
    "$clang_format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
  done)
  if [[ -n $unformatted ]]; then
    echo "not formatted as .clang-format says ($(wc -l <<<"$unformatted") files; fix with $0 --fix-format):"
    echo "$unformatted"
    status=1
  else
    echo "format: clean"
  fi
fi

if [[ $mode == all || $mode == tidy ]]; then
  if [[ ! -f $database/compile_commands.json ]]; then
    echo "no $database/compile_commands.json: configure the linux preset first" >&2
    exit 2
  fi
  # The files of this platform's build; the Windows-only files are checked
  # by the MinGW build's warnings.
  files=$(python3 - "$database/compile_commands.json" "$PWD" <<'PY'
import json, os, sys
root = sys.argv[2]
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(entry["file"], root)
    if path.startswith(("src/", "tools/")):
        print(path)
PY
)
  log=$(mktemp)
  # g++-only warning options in the database are not clang's concern here.
  # Tidy's own errors (a file it cannot parse, a missing header) arrive on
  # standard error: they are kept and shown, never discarded.
  if xargs -P "$jobs" -n 4 "$clang_tidy" -p "$database" --quiet \
       --extra-arg=-Wno-unknown-warning-option <<<"$files" >"$log" 2>&1; then
    echo "tidy: clean ($(wc -l <<<"$files") files)"
  else
    grep -A4 -E '(warning|error):' "$log" || tail -n 40 "$log"
    status=1
  fi
  rm -f "$log"
fi
exit $status
