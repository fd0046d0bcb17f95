#!/usr/bin/env bash
# The same settings as install-settings.cmd and install-settings.ps1, applied
# on the emulated Windows machine of the Linux build ($OVRIXEMU_ROOT), one
# key per run. Exit code 0 when every setting was applied, 1 when a run
# reported failure (the printer is not the product's, or the command asked
# for nothing).
# Usage: install-settings.sh [PRINTER] [OVRIXCFG] [OVRIXEMU]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
printer=${1:-Qx Fax}
ovrixcfg=${2:-$here/../build/linux/ovrixcfg}
ovrixemu=${3:-$(dirname "$ovrixcfg")/ovrixemu}

# The log: configure.ini in the install folder names the log file and turns
# the tool's category on. An installer writes this file once.
install='C:\Program Files\qxpfaxprinter50'
install_host=$("$ovrixemu" path "$install") || exit 1
mkdir -p "$install_host"
printf '[eventlog]\r\nlogfile=%s\\ovrixcfg.log\r\nui=1\r\n' "$install" >"$install_host/configure.ini"

settings=(
  'save.folder=C:\Faxes'
  'save.basefilename=fax'
  'image.fileformat=3'
  'image.qfactor=85'
)

failed=0
for setting in "${settings[@]}"; do
  "$ovrixcfg" "$printer" "$setting"
  status=$?
  if [[ $status -ne 0 ]]; then
    echo "ovrixcfg failed ($status): $setting" >&2
    failed=1
  fi
done
exit $failed
