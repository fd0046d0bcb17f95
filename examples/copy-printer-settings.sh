#!/usr/bin/env bash
# Copies one printer's whole configuration to another with ovrixctl, on the
# emulated Windows machine of the Linux build ($OVRIXEMU_ROOT): export every
# key of the first printer to a file of assignments, then apply the file to
# the second. The same as copy-printer-settings.cmd and .ps1 on Windows.
#
# Exit code: ovrixctl's (0 done, 1 a failed write, 2 bad input, 3 a printer
# that is not the product's).
# Usage: copy-printer-settings.sh FROM TO [OVRIXCTL]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
from=${1:?usage: $0 FROM TO [OVRIXCTL]}
to=${2:?usage: $0 FROM TO [OVRIXCTL]}
ovrixctl=${3:-$here/../build/linux/ovrixctl}

settings=$(mktemp)
trap 'rm -f "$settings"' EXIT
"$ovrixctl" export --printer "$from" >"$settings" || exit $?
"$ovrixctl" set --printer "$to" "$settings"
