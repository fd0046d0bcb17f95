#!/usr/bin/env bash
# Builds the package of a build tree with CPack and checks what it holds;
# for the Linux build also that `cmake --install` lays out a working tool.
# Usage: check-packages.sh BUILD_DIR linux|windows SOURCE_DIR
set -uo pipefail
build=${1:?usage: $0 BUILD_DIR linux|windows SOURCE_DIR}
kind=${2:?usage: $0 BUILD_DIR linux|windows SOURCE_DIR}
source=${3:?usage: $0 BUILD_DIR linux|windows SOURCE_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/ovrix-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

case $kind in
  windows)
    generator=ZIP
    expected=(README.md ovrixcfg.exe ovrixctl.exe ovrixctl.dsc.resource.json ovrixctl.md dsc.md
              setting-keys.md)
    ;;
  linux)
    generator=TGZ
    expected=(bin/ovrixcfg bin/ovrixctl bin/ovrixctl.dsc.resource.json bin/ovrixemu
              share/doc/ovrixcfg/README.md share/doc/ovrixcfg/setting-keys.md
              share/doc/ovrixcfg/ovrixctl.md share/doc/ovrixcfg/dsc.md)
    ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac
# The licence and the list of third-party material travel with the packages.
for document in LICENSE THIRD-PARTY.md; do
  [[ $kind == windows ]] && expected+=("$document") || expected+=("share/doc/ovrixcfg/$document")
done

if ! cpack -G "$generator" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
  exit 1
fi
shopt -s nullglob
archives=("$work"/out/ovrixcfg-*.zip "$work"/out/ovrixcfg-*.tar.gz)
[[ ${#archives[@]} -eq 1 ]] || { fail "expected one package, found: ${archives[*]:-none}"; exit 1; }
archive=${archives[0]}

# File entries only, sorted; folders are implied by them.
listing=$(python3 - "$archive" <<'PY'
import sys, tarfile, zipfile
path = sys.argv[1]
if path.endswith(".zip"):
    names = [i.filename for i in zipfile.ZipFile(path).infolist() if not i.is_dir()]
else:
    names = [m.name for m in tarfile.open(path).getmembers() if m.isfile()]
print("\n".join(sorted(n[2:] if n.startswith("./") else n for n in names)))
PY
)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [[ "$listing" != "$wanted" ]]; then
  fail "$(basename "$archive") holds:"$'\n'"$listing"$'\n'"expected:"$'\n'"$wanted"
fi

if [[ $kind == windows ]]; then
  mkdir -p "$work/unpacked"
  python3 -m zipfile -e "$archive" "$work/unpacked"
  headers=$(x86_64-w64-mingw32-objdump -p "$work/unpacked/ovrixcfg.exe" 2>/dev/null)
  grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "the packaged ovrixcfg.exe is no GUI program"
  headers=$(x86_64-w64-mingw32-objdump -p "$work/unpacked/ovrixctl.exe" 2>/dev/null)
  grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" || fail "the packaged ovrixctl.exe is no console program"
else
  # Installed tree: the tool runs from it and answers "nothing to do" with 1;
  # the machine tool makes a machine.
  if ! cmake --install "$build" --prefix "$work/root" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "cmake --install failed"
  else
    for f in "${expected[@]}"; do
      [[ -f "$work/root/$f" ]] || fail "cmake --install did not install $f"
    done
    export OVRIXEMU_ROOT=$work/machine
    "$work/root/bin/ovrixemu" init >/dev/null || fail "installed ovrixemu init failed"
    "$work/root/bin/ovrixcfg"
    status=$?
    [[ $status -eq 1 ]] || fail "installed ovrixcfg without arguments exited $status, expected 1"
    "$work/root/bin/ovrixctl" keys >/dev/null || fail "installed ovrixctl keys failed"
  fi
fi

if [[ $failures -gt 0 ]]; then
  exit 1
fi
echo "$(basename "$archive"): ${#expected[@]} files as expected"
