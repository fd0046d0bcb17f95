#!/usr/bin/env python3
"""The Intune remediation pair of examples/intune/ on the Linux build: both
scripts hold the same settings for the same printer, and the commands they
pipe them to behave as the scripts rely on: `ovrixctl test` exits 1 on a
printer that is not configured, `ovrixctl set` exits 0, and `test` then
exits 0 (so Intune runs the remediation once, then no more).

Usage: check_intune.py --build BUILD_DIR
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
sys.path.insert(0, os.path.join(SOURCE, "tests", "ctl"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import ctl_e2e  # noqa: E402

EXAMPLES = os.path.join(SOURCE, "examples", "intune")
HERE_STRING = re.compile(r"\$settings = @'\n(.*?)\n'@", re.S)
PIPE = re.compile(r"\$settings \| & \$ovrixctl (test|set) --printer '([^']+)' -")


def script_parts(name):
    with open(os.path.join(EXAMPLES, name), encoding="ascii", newline="") as f:
        text = f.read().replace("\r\n", "\n")  # checked out with CR LF
    settings = HERE_STRING.search(text)
    pipe = PIPE.search(text)
    if not settings or not pipe:
        raise SystemExit("%s: no settings block or no ovrixctl pipe" % name)
    return settings.group(1), pipe.group(1), pipe.group(2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    build = os.path.abspath(parser.parse_args().build)
    detect = script_parts("detect.ps1")
    remediate = script_parts("remediate.ps1")
    failures = []
    if detect[0] != remediate[0] or detect[2] != remediate[2]:
        failures.append("the scripts' settings or printers differ")
    if (detect[1], remediate[1]) != ("test", "set"):
        failures.append("detect must run test, remediate set: %s, %s" % (detect[1], remediate[1]))
    scratch = tempfile.mkdtemp(prefix="intune-")
    try:
        machine = ctl_e2e.Machine(build, os.path.join(scratch, "machine"))
        # PowerShell pipes the here-string with CR LF line ends and one more.
        stdin = (detect[0].replace("\n", "\r\n") + "\r\n").encode("ascii")
        for command, want in (("test", 1), ("set", 0), ("test", 0)):
            code, out, err = machine.ctl(command, "--printer", detect[2], "-", stdin=stdin)
            if code != want:
                failures.append("%s exits %d, not %d: %s %s" % (command, code, want, out, err))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if not failures:
        print("Intune pair: the same settings; test exits 1, set 0, test then 0")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
