#!/usr/bin/env python3
"""ovrixctl against one ovrixcfg run, whole processes, in one run.

    ctl_bench.py BUILD [--runs N] [--exe]

On a prepared machine (the product's printer, every settings file in
place): `ovrixctl set` of a 30-line file of settings keys, `ovrixctl export`
of every key, `test` and `set --what-if` of the 30-line file (on a printer
it would change), and one `ovrixcfg` run of one key, started in turn (A B C A B
C ...) so that a drifting machine affects all alike. Prints each median wall
time and the ratios to the ovrixcfg run. --exe runs the Windows build
(BUILD/ovrixctl.exe and ovrixcfg.exe) under Wine, on Wine's own printer made
by ovrixemu.exe; the default is the Linux build on an emulated machine.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FIXTURE = os.path.join(ROOT, "tests", "fixtures", "qxfax.gpd")
WINE_RUN = os.path.join(ROOT, "tests", "wine", "wine-run.sh")
PRINTER = "Qx Fax"

# Thirty settings keys with values that change them, then change them back
# on the next start, so every set writes.
KEYS = [
    "save.filenameindex", "save.filexistact", "save.popupdialog", "image.qfactor",
    "image.rowsperstrip", "tiff-fax.faxdpi", "tiff-fax.lineheight", "general.startdlgindex",
    "general.startsubdlgindex", "general.tipdlg", "docuname.removepath", "app.apptimeoutinterval",
    "text.encoding", "text.linebreaks", "crop.originx", "crop.originy", "crop.dimx", "crop.dimy",
    "trim.left", "trim.right", "trim.top", "trim.bottom", "rotate.angle", "flip.type",
    "landscape.angle", "scaling.type", "app.waitappcompletion", "text.formfeed",
    "tiff-fax.adjustwidth", "crop.enable",
]


def file_lines(turn):
    return "".join("%s=%d\n" % (key, (turn + i) % 2 + 1) for i, key in enumerate(KEYS))


def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--exe", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    scratch = tempfile.mkdtemp(prefix="ctl-bench-")
    env = dict(os.environ)
    if args.exe:
        prefix = [WINE_RUN]
        ctl, cfg, emu = (os.path.join(build, n + ".exe") for n in ("ovrixctl", "ovrixcfg", "ovrixemu"))
        subprocess.run(prefix + [emu, "add-printer", PRINTER, "--driver-data", FIXTURE], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assignment_path = "Z:" + os.path.join(scratch, "set.txt").replace("/", "\\")
    else:
        prefix = []
        ctl, cfg, emu = (os.path.join(build, n) for n in ("ovrixctl", "ovrixcfg", "ovrixemu"))
        env["OVRIXEMU_ROOT"] = os.path.join(scratch, "machine")
        subprocess.run([emu, "init"], env=env, check=True, stdout=subprocess.DEVNULL)
        subprocess.run([emu, "add-printer", PRINTER, "--driver-data", FIXTURE], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        assignment_path = os.path.join(scratch, "set.txt")
    for line in file_lines(0).splitlines():  # every settings file in place
        subprocess.run(prefix + [cfg, PRINTER, line], env=env)
    figures = {"ovrixcfg one key": [], "ovrixctl set, 30 keys": [], "ovrixctl export": [],
               "ovrixctl test, 30 keys": [], "ovrixctl what-if, 30": []}
    for turn in range(args.runs):
        with open(os.path.join(scratch, "set.txt"), "w") as f:
            f.write(file_lines(turn + 1))
        figures["ovrixcfg one key"].append(
            timed(prefix + [cfg, PRINTER, "image.qfactor=%d" % (50 + turn % 2)], env))
        # test and what-if before the set, on a printer the file would change.
        figures["ovrixctl test, 30 keys"].append(
            timed(prefix + [ctl, "test", "--printer", PRINTER, assignment_path], env))
        figures["ovrixctl what-if, 30"].append(
            timed(prefix + [ctl, "set", "--what-if", "--printer", PRINTER, assignment_path], env))
        figures["ovrixctl set, 30 keys"].append(
            timed(prefix + [ctl, "set", "--printer", PRINTER, assignment_path], env))
        figures["ovrixctl export"].append(timed(prefix + [ctl, "export", "--printer", PRINTER], env))
    base = statistics.median(figures["ovrixcfg one key"])
    print("%-24s %10s %8s" % ("", "median ms", "ratio"))
    for name, times in figures.items():
        median = statistics.median(times)
        print("%-24s %10.2f %7.2fx" % (name, median * 1000, median / base))
    subprocess.run(["rm", "-rf", scratch])
    return 0


if __name__ == "__main__":
    sys.exit(main())
