#!/usr/bin/env python3
"""Runs the Ansible example of examples/ansible/ against the Linux build on a
fresh emulated machine (connection local, the Linux `ovrixcfg` in place of
ovrixcfg.exe) and checks what Ansible reported from the tool's run reports:

- a printer that is not the product's fails the play (exit code 1);
- the first run applies every setting and reports each one changed;
- the second run of the same playbook reports nothing changed;
- a key that matches no setting neither fails nor changes, and warns;
- a misspelt printer fails the play while the product's printer is
  remembered (the tool exits 0 then and configures the remembered one: the
  report names another printer than the one asked for);
- a report whose outcome is "failed" or "refused" fails the play (shown with
  a stand-in for the tool that writes such a report).

And the configuration example (configuration-playbook.yml, ovrixctl):

- check mode reports the configuration changed and writes nothing
  (ovrixctl set --what-if);
- the first run applies it, the second reports nothing changed (ovrixctl
  test decides);
- a misspelt printer fails.

Exits 77 (a skip for ctest) when ansible-playbook is not installed.

Usage: check_ansible.py --build BUILD_DIR
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
PLAYBOOK = os.path.join(SOURCE, "examples", "ansible", "playbook.yml")
CONFIGURATION = os.path.join(SOURCE, "examples", "ansible", "configuration-playbook.yml")
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, HERE)
import run_e2e  # noqa: E402
from check_examples import STAND_IN, profile_value  # noqa: E402

PRINTER = run_e2e.table.QX
SETTINGS_APPLIED = 4
EXPECTED = {("save.ini", "save", "folder"): "C:\\Faxes\\",
            ("save.ini", "save", "basefilename"): "fax",
            ("image.ini", "image", "fileformat"): "3",
            ("image.ini", "image", "qfactor"): "85"}
SKIP = 77


class Machine:
    """A fresh emulated machine with the product's printer and a plain one."""

    def __init__(self, build, temp):
        self.tool = os.path.join(build, "ovrixcfg")
        self.ctl = os.path.join(build, "ovrixctl")
        self.emu = os.path.join(build, "ovrixemu")
        self.env = dict(os.environ, OVRIXEMU_ROOT=os.path.join(temp, "machine"),
                        ANSIBLE_HOME=os.path.join(temp, "ansible"),
                        ANSIBLE_LOCAL_TEMP=os.path.join(temp, "ansible", "tmp"),
                        ANSIBLE_REMOTE_TEMP=os.path.join(temp, "ansible", "tmp"),
                        ANSIBLE_NOCOLOR="1",
                        ANSIBLE_LOCALHOST_WARNING="False",
                        ANSIBLE_INVENTORY_UNPARSED_WARNING="False")
        self.env.pop("OVRIXEMU_DEBUG_LOG", None)
        self.emu_run("init")
        for name, data in ((PRINTER, "qxfax.gpd"), (run_e2e.table.PLAIN, "plain.gpd")):
            self.emu_run("add-printer", name, "--driver-data", os.path.join(run_e2e.FIXTURES, data),
                         "--driver", run_e2e.DRIVERS[data])
        self.report = self.emu_run("path", "C:\\Windows\\Temp\\ovrixcfg-report.json")
        os.makedirs(os.path.dirname(self.report), exist_ok=True)

    def emu_run(self, *args):
        return subprocess.run([self.emu] + list(args), env=self.env, capture_output=True,
                              text=True, check=True).stdout.strip()

    def host(self, winpath):
        drive_c = os.path.dirname(self.emu_run("path", "C:\\users"))
        return run_e2e.to_host(drive_c, winpath, run_e2e.find_user(drive_c))

    def playbook(self, env=None, book=PLAYBOOK, options=(), **extra):
        """One run of an example playbook: its exit code, the counts of its
        recap line and its whole output."""
        extra = dict({"ovrixcfg_tool": self.tool, "ovrixcfg_report_read": self.report,
                      "ovrixctl_tool": self.ctl,
                      "ansible_python_interpreter": sys.executable}, **extra)
        run = subprocess.run(["ansible-playbook", "-i", "localhost,", "-c", "local",
                              *options, "-e", json.dumps(extra), book],
                             env=dict(self.env, **(env or {})), capture_output=True, text=True)
        recap = re.search(r"^localhost\s+:(.*)$", run.stdout, re.M)
        stats = {name: int(count) for name, count in re.findall(r"(\w+)=(\d+)", recap.group(1))} \
            if recap else {}
        return run.returncode, stats, run.stdout + run.stderr


def check(found, what, code, stats, want_code, **want):
    got = {name: stats.get(name) for name in want}
    if code != want_code or got != want:
        found.append("%s: exit %d %r, expected exit %d %r" % (what, code, got, want_code, want))


def applied(machine):
    """The values EXPECTED names as the printer's files hold them (None: no file)."""
    folder = machine.host("%APPDATA%\\qxpfaxprinter50\\" + PRINTER)
    values = {}
    for name, section, key in EXPECTED:
        path = os.path.join(folder, name)
        values[(name, section, key)] = profile_value(path, section, key) \
            if os.path.exists(path) else None
    return values


def run_configuration_checks(build, failures):
    temp = tempfile.mkdtemp(prefix="ovrix-ansible-ctl-")
    try:
        machine = Machine(build, temp)
        before = applied(machine)
        code, stats, output = machine.playbook(book=CONFIGURATION, options=["--check"])
        check(failures, "configuration in check mode", code, stats, 0, failed=0, changed=1)
        if applied(machine) != before:
            failures.append("check mode wrote settings:\n" + output)
        code, stats, output = machine.playbook(book=CONFIGURATION)
        check(failures, "configuration, first run", code, stats, 0, failed=0, changed=1)
        if applied(machine) != EXPECTED:
            failures.append("the configuration was not applied: %r\n%s" % (applied(machine), output))
        code, stats, _ = machine.playbook(book=CONFIGURATION)
        check(failures, "configuration, second run", code, stats, 0, failed=0, changed=0)
        code, stats, _ = machine.playbook(book=CONFIGURATION, ovrixctl_printer="Qx Faks")
        check(failures, "configuration of a misspelt printer", code, stats, 2, failed=1, changed=0)
    finally:
        shutil.rmtree(temp, ignore_errors=True)


def run_checks(build, failures):
    temp = tempfile.mkdtemp(prefix="ovrix-ansible-")
    try:
        machine = Machine(build, temp)
        # No printer is remembered yet, so the plain printer is not replaced.
        code, stats, _ = machine.playbook(ovrixcfg_printer=run_e2e.table.PLAIN)
        check(failures, "a printer not the product's", code, stats, 2, failed=1, changed=0)
        code, stats, _ = machine.playbook()
        check(failures, "first run", code, stats, 0, failed=0, changed=SETTINGS_APPLIED)
        folder = machine.host("%APPDATA%\\qxpfaxprinter50\\" + PRINTER)
        for (name, section, key), want in EXPECTED.items():
            got = profile_value(os.path.join(folder, name), section, key)
            if got != want:
                failures.append("%s [%s] %s is %r, expected %r" % (name, section, key, got, want))
        code, stats, _ = machine.playbook()
        check(failures, "second run", code, stats, 0, failed=0, changed=0)
        code, stats, output = machine.playbook(ovrixcfg_settings=["image.qfactors=90"])
        check(failures, "a key that matches no setting", code, stats, 0, failed=0, changed=0)
        if "WARNING: image.qfactors=90 matches no setting" not in output:
            failures.append("no warning for a key that matches no setting:\n" + output)
        code, stats, _ = machine.playbook(ovrixcfg_printer="Qx Faks")
        check(failures, "a misspelt printer while Qx Fax is remembered", code, stats, 2, failed=1,
              changed=0)
        stand_in = os.path.join(temp, "stand-in")
        with open(stand_in, "w") as f:
            f.write(STAND_IN)
        os.chmod(stand_in, 0o755)
        for outcome in ("failed", "refused"):
            code, stats, _ = machine.playbook(
                env={"OVRIXEMU": machine.emu, "STAND_IN_OUTCOME": outcome},
                ovrixcfg_tool=stand_in, ovrixcfg_settings=["image.qfactor=85"])
            check(failures, "a report with outcome %r" % outcome, code, stats, 2, failed=1,
                  changed=0)
    finally:
        shutil.rmtree(temp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    if not shutil.which("ansible-playbook"):
        print("ansible-playbook is not installed (Debian package ansible-core): not run")
        return SKIP
    failures = []
    run_checks(os.path.abspath(args.build), failures)
    run_configuration_checks(os.path.abspath(args.build), failures)
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if not failures:
        print("Ansible example: a printer not the product's fails, the first run changes "
              "every setting, the second none, an unknown key warns, another printer in the "
              "report and the outcomes failed and refused fail; the configuration example "
              "changes nothing in check mode, applies once and then reports nothing changed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
