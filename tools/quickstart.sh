#!/usr/bin/env bash
# Builds the tool, prepares an emulated Windows machine with the product's
# printer, runs one configuration change on it and shows what changed.
# Usage: bash tools/quickstart.sh [KEY=VALUE]   (default image.fileformat=3)
set -euo pipefail
cd "$(dirname "$0")/.."
assignment=${1:-image.fileformat=3}

cmake --preset linux >/dev/null
cmake --build --preset linux --target ovrixcfg ovrixemu >/dev/null

bin=build/linux
export OVRIXEMU_ROOT=${OVRIXEMU_ROOT:-$(mktemp -d)/machine}
"$bin/ovrixemu" init
"$bin/ovrixemu" add-printer "Qx Fax" --driver-data tests/fixtures/qxfax.gpd
echo "emulated machine: $OVRIXEMU_ROOT"
"$bin/ovrixemu" printers

echo
echo "\$ ovrixcfg \"Qx Fax\" $assignment"
set +e
"$bin/ovrixcfg" "Qx Fax" "$assignment"
echo "exit code $?"
set -e

echo
echo "files the tool wrote in the product's per-user folder:"
find "$OVRIXEMU_ROOT/drive_c/users" -path '*/qxpfaxprinter50/*' -type f | sort | while IFS= read -r f; do
  echo "---- ${f#"$OVRIXEMU_ROOT"/}"
  # Settings files are UTF-16LE with a byte-order mark; show them as text.
  if [ "$(head -c 2 "$f" | od -An -tx1 | tr -d ' ')" = "fffe" ]; then
    iconv -f UTF-16 -t UTF-8 "$f"
  else
    cat "$f"
  fi
done
