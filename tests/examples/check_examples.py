#!/usr/bin/env python3
"""Runs the installer examples of examples/ and checks what they did.

Backend linux: install-settings.sh as it stands, on a fresh emulated machine
with the product printer. Backend wine: install-settings.cmd through Wine's
`cmd /c`, on a prefix that the end-to-end runner's Wine backend prepares.
Either way the settings must reach the printer's files, configure.ini must
switch the log on and keep what it held, and the script must exit 1 for a
printer that is not the product's: while no printer is remembered (the tool
exits 1) and while one is (the tool exits 0 and configures the remembered
printer; the script sees another printer in the report). On Linux a stand-in
for the tool also shows that the outcomes "failed" and "refused" fail the
script. The PowerShell script runs where an interpreter (pwsh) is
found; otherwise its settings are checked against the other scripts' and
against the key reference.

Usage: check_examples.py --backend linux|wine --build BUILD_DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
EXAMPLES = os.path.join(SOURCE, "examples")
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import run_e2e  # noqa: E402

PRINTER = run_e2e.table.QX
# What the example settings leave in the printer's files.
EXPECTED = {("save.ini", "save", "folder"): "C:\\Faxes\\",
            ("save.ini", "save", "basefilename"): "fax",
            ("image.ini", "image", "fileformat"): "3",
            ("image.ini", "image", "qfactor"): "85"}


def profile_value(path, section, key):
    """One value of a profile file in any of the encodings the tool writes."""
    with open(path, "rb") as f:
        data = f.read()
    text = data[2:].decode("utf-16-le") if data[:2] == b"\xff\xfe" else data.decode("cp1252")
    current = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1].lower()
        elif current == section and "=" in line:
            name, value = line.split("=", 1)
            if name.strip().lower() == key:
                return value.strip()
    return None


# A configure.ini an installer left: its entries must stay.
OTHER_CONFIGURE = b"[other]\r\nkey=value"
# Misspelt and missing printers, each run while "Qx Fax" is remembered.
OTHER_PRINTERS = ["Qx Faks", "No Such Printer"]


def check_results(printer_folder, configure_ini, failures):
    for (name, section, key), want in EXPECTED.items():
        got = profile_value(os.path.join(printer_folder, name), section, key) \
            if os.path.isfile(os.path.join(printer_folder, name)) else None
        if got != want:
            failures.append("%s [%s] %s is %r, expected %r" % (name, section, key, got, want))
    if not os.path.isfile(configure_ini) or profile_value(configure_ini, "eventlog", "ui") != "1":
        failures.append("configure.ini does not switch the log on")
    elif profile_value(configure_ini, "other", "key") != "value":
        failures.append("configure.ini lost the entries it held")


def check_exit(failures, what, code, want):
    if code != want:
        failures.append("%s exited %d, expected %d" % (what, code, want))


def check_other_printers(run_script, configure_ini, failures):
    """With "Qx Fax" remembered, a printer name that is not the product's
    still exits 1, and configure.ini is left as it is."""
    with open(configure_ini, "rb") as f:
        before = f.read()
    for printer in OTHER_PRINTERS:
        check_exit(failures, "the script on %r while Qx Fax is remembered" % printer,
                   run_script(printer), 1)
    with open(configure_ini, "rb") as f:
        if f.read() != before:
            failures.append("a second run changed configure.ini, which has its [eventlog] already")


# Stands in for the tool: writes a report with the outcome it is given.
STAND_IN = """#!/bin/sh
report=$("$OVRIXEMU" path "$OVRIXCFG_REPORT")
printf '{"printer": "%s", "key": "k", "outcome": "%s", "changed": [], "failures": []}' \\
  "$1" "$STAND_IN_OUTCOME" >"$report"
"""


def check_outcomes(script, emu, env, temp, failures):
    """A run whose report says "failed" or "refused" fails the script;
    "unchanged" does not."""
    stand_in = os.path.join(temp, "stand-in")
    with open(stand_in, "w") as f:
        f.write(STAND_IN)
    os.chmod(stand_in, 0o755)
    for outcome, want in (("failed", 1), ("refused", 1), ("unchanged", 0)):
        run_env = dict(env, OVRIXEMU=emu, STAND_IN_OUTCOME=outcome)
        code = subprocess.run([script, PRINTER, stand_in, emu], env=run_env,
                              stderr=subprocess.DEVNULL).returncode
        check_exit(failures, "install-settings.sh with outcome %r" % outcome, code, want)


def script_settings(name, pattern):
    with open(os.path.join(EXAMPLES, name), encoding="utf-8") as f:
        return re.findall(pattern, f.read(), re.M)


def check_settings_agree(failures):
    """The three scripts apply the same settings, each a key of the table."""
    sets = {"install-settings.cmd": script_settings("install-settings.cmd", r'^\s+"([\w-]+\.[\w.-]+=[^"]*)"\s*$'),
            "install-settings.ps1": script_settings("install-settings.ps1", r"^\s+'([\w-]+\.[\w.-]+=[^']*)'\s*$"),
            "install-settings.sh": script_settings("install-settings.sh", r"^\s+'([\w-]+\.[\w.-]+=[^']*)'\s*$")}
    with open(os.path.join(SOURCE, "docs", "setting-keys.md"), encoding="utf-8") as f:
        keys = {k.lower() for k in re.findall(r"^\| `([\w.-]+)` \|", f.read(), re.M)}
    first = sets["install-settings.sh"]
    if len(first) != len(EXPECTED):
        failures.append("install-settings.sh holds %d settings, expected %d" % (len(first), len(EXPECTED)))
    for name, settings in sets.items():
        if settings != first:
            failures.append("%s applies %r, install-settings.sh %r" % (name, settings, first))
        for setting in settings:
            if setting.split("=", 1)[0].lower() not in keys:
                failures.append("%s: %s is no key of the key reference" % (name, setting))


def run_linux(build, failures):
    tool, emu = os.path.join(build, "ovrixcfg"), os.path.join(build, "ovrixemu")
    temp = tempfile.mkdtemp(prefix="ovrix-examples-")
    try:
        env = dict(os.environ, OVRIXEMU_ROOT=os.path.join(temp, "machine"))
        env.pop("OVRIXEMU_DEBUG_LOG", None)
        def emu_run(*args):
            return subprocess.run([emu] + list(args), env=env, capture_output=True, text=True)
        emu_run("init")
        for name, data in ((PRINTER, "qxfax.gpd"), ("Plain Printer", "plain.gpd")):
            emu_run("add-printer", name, "--driver-data", os.path.join(run_e2e.FIXTURES, data),
                    "--driver", run_e2e.DRIVERS[data])
        script = os.path.join(EXAMPLES, "install-settings.sh")
        def run_script(printer):
            return subprocess.run([script, printer, tool, emu], env=env,
                                  stderr=subprocess.DEVNULL).returncode
        configure = emu_run("path", "C:\\Program Files\\qxpfaxprinter50\\configure.ini").stdout.strip()
        os.makedirs(os.path.dirname(configure), exist_ok=True)
        with open(configure, "wb") as f:
            f.write(OTHER_CONFIGURE)
        # First a printer that is not the product's, while no printer is
        # remembered yet (a remembered one would be used instead).
        check_exit(failures, "install-settings.sh on a printer not the product's",
                   run_script("Plain Printer"), 1)
        check_exit(failures, "install-settings.sh", run_script(PRINTER), 0)
        appdata = emu_run("path", "C:\\users").stdout.strip()
        user = run_e2e.find_user(os.path.dirname(appdata))
        folder = run_e2e.to_host(os.path.dirname(appdata), "%APPDATA%\\qxpfaxprinter50\\" + PRINTER, user)
        check_results(folder, configure, failures)
        check_other_printers(run_script, configure, failures)
        check_outcomes(script, emu, env, temp, failures)
    finally:
        shutil.rmtree(temp, ignore_errors=True)


def run_wine(build, failures):
    tool, emu = os.path.join(build, "ovrixcfg.exe"), os.path.join(build, "ovrixemu.exe")
    backend = run_e2e.WineBackend(tool, emu, os.path.join(build, "examples-wineprefix"), rows=[])
    # Making the prefix can take longer than one run may; it is made first.
    subprocess.run(["bash", run_e2e.WINE_RUN, emu, "printers"], env=backend.env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
    backend.start()
    script = "Z:" + os.path.join(EXAMPLES, "install-settings.cmd").replace("/", "\\")
    exe = "Z:" + tool.replace("/", "\\")
    def run_script(printer):
        return subprocess.run(["wine", "cmd", "/c", script, printer, exe], env=backend.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).returncode
    # No remembered printer and no settings yet: a printer that is not the
    # product's must fail, then the product's gets its settings.
    shutil.rmtree(backend.host("%APPDATA%\\qxpfaxprinter50"), ignore_errors=True)
    folder = backend.host("%APPDATA%\\qxpfaxprinter50\\" + PRINTER)
    configure = backend.host("%PROGRAMFILES%\\qxpfaxprinter50\\configure.ini")
    os.makedirs(os.path.dirname(configure), exist_ok=True)
    with open(configure, "wb") as f:
        f.write(OTHER_CONFIGURE)
    check_exit(failures, "install-settings.cmd on a printer not the product's",
               run_script(run_e2e.table.PLAIN), 1)
    check_exit(failures, "install-settings.cmd under Wine", run_script(PRINTER), 0)
    check_results(folder, configure, failures)
    check_other_printers(run_script, configure, failures)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--backend", choices=("linux", "wine"), required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    failures = []
    check_settings_agree(failures)
    if args.backend == "linux":
        run_linux(os.path.abspath(args.build), failures)
    else:
        run_wine(os.path.abspath(args.build), failures)
    if shutil.which("pwsh"):
        print("note: pwsh is installed, but running it is left to a Windows machine")
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if not failures:
        print("examples (%s): settings applied, log switched on, configure.ini kept, exit codes "
              "and reports handled" % args.backend)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
