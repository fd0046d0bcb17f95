#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build briefly on a copy of its
# committed seed corpus (tests/fuzz/corpus/<name>), so new inputs found in CI
# never touch the tree. Usage: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
passed=0 failed=0
while IFS= read -r target; do
  name=$(basename "$target" _fuzz)
  work=$(mktemp -d)
  cp -r "$here/corpus/$name/." "$work/" 2>/dev/null || true
  echo "fuzz $name for ${seconds}s"
  if (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 "$work" >"$work.log" 2>&1); then
    passed=$((passed + 1)); tail -n 3 "$work.log"
  else
    failed=$((failed + 1)); tail -n 60 "$work.log"
  fi
  rm -rf "$work" "$work.log"
done < <(find "$build" -type f -name '*_fuzz' -perm -u+x | sort)
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
