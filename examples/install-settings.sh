#!/usr/bin/env bash
# The same settings as install-settings.cmd and install-settings.ps1, applied
# on the emulated Windows machine of the Linux build ($OVRIXEMU_ROOT), one
# key per run, each run's report (OVRIXCFG_REPORT) read back.
#
# Exit code 0 when every setting was applied to the printer asked for, 1
# when a run failed. A run fails when the tool exits 1 (neither the printer
# asked for nor the remembered one is the product's), when its report names
# another printer than the one asked for (the tool exits 0 then: a printer
# that is not the product's, or a misspelt name, makes it configure the
# printer it remembers from an earlier run), or when the report says
# "failed" (a write failed) or "refused" (the value was refused).
# Usage: install-settings.sh [PRINTER] [OVRIXCFG] [OVRIXEMU]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
printer=${1:-Qx Fax}
ovrixcfg=${2:-$here/../build/linux/ovrixcfg}
ovrixemu=${3:-$(dirname "$ovrixcfg")/ovrixemu}

# The log: configure.ini in the install folder names the log file and turns
# the tool's category on. An existing configure.ini keeps its entries: the
# [eventlog] section is added when it has none (one it has already stays as
# the administrator wrote it), in the file's own encoding.
install='C:\Program Files\qxpfaxprinter50'
install_host=$("$ovrixemu" path "$install") || exit 1
mkdir -p "$install_host"
configure=$install_host/configure.ini
eventlog=$(printf '[eventlog]\r\nlogfile=%s\\ovrixcfg.log\r\nui=1\r\n' "$install")
if [[ ! -s $configure ]]; then
  printf '%s' "$eventlog" >"$configure"
elif [[ $(head -c 2 "$configure" | od -An -tx1 | tr -d ' ') == fffe ]]; then
  if ! iconv -f UTF-16 -t UTF-8 "$configure" | grep -qi '^\[eventlog\]'; then
    printf '\r\n%s' "$eventlog" | iconv -f UTF-8 -t UTF-16LE >>"$configure"
  fi
elif ! grep -qi '^\[eventlog\]' "$configure"; then
  printf '\r\n%s' "$eventlog" >>"$configure"
fi

# Each run replaces the report; the folder must exist (it does: see above).
export OVRIXCFG_REPORT="$install\\install-report.json"
report=$install_host/install-report.json

settings=(
  'save.folder=C:\Faxes'
  'save.basefilename=fax'
  'image.fileformat=3'
  'image.qfactor=85'
)

# One member of the report: a JSON string as it stands between its quotes
# (a printer name holding " or \ appears escaped).
report_member() {
  sed -n 's/.*"'"$1"'": "\(\([^"\\]\|\\.\)*\)".*/\1/p' "$report"
}

failed=0
for setting in "${settings[@]}"; do
  rm -f "$report"
  "$ovrixcfg" "$printer" "$setting"
  status=$?
  used=$(report_member printer 2>/dev/null)
  outcome=$(report_member outcome 2>/dev/null)
  asked=$(printf '%s' "$printer" | sed 's/[\\"]/\\&/g')
  if [[ $status -ne 0 ]]; then
    echo "ovrixcfg failed ($status, $outcome): $setting" >&2
    failed=1
  elif [[ ! -f $report ]]; then
    echo "ovrixcfg wrote no report: $setting" >&2
    failed=1
  elif [[ ${used,,} != "${asked,,}" ]]; then
    echo "ovrixcfg configured \"$used\", not \"$printer\": $setting" >&2
    failed=1
  elif [[ $outcome == failed || $outcome == refused ]]; then
    echo "ovrixcfg $outcome: $setting" >&2
    failed=1
  fi
done
exit $failed
