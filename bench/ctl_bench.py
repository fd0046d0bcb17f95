#!/usr/bin/env python3
"""ovrixctl against one ovrixcfg run, whole processes, in one run.

    ctl_bench.py BUILD [--runs N] [--exe] [--replay SYSCALL_REPLAY]

On a prepared machine (the product's printer, every settings file in
place): `ovrixctl set` of a 30-line file of settings keys, `ovrixctl export`
of every key, `test` and `set --what-if` of the 30-line file (on a printer
it would change), and one `ovrixcfg` run of one key, started in turn (A B C A B
C ...) so that a drifting machine affects all alike. Prints each median wall
time and the ratios to the ovrixcfg run. --exe runs the Windows build
(BUILD/ovrixctl.exe and ovrixcfg.exe) under Wine, on Wine's own printer made
by ovrixemu.exe; the default is the Linux build on an emulated machine.
--replay (Linux, with strace) also times the floor of set: the file-system
calls of one ovrixcfg run replayed without the tool, and those plus the file
replacements of the entries the 30 keys change beyond the run's one (each
profile write replaces its file, on Windows as in the emulation).
"""

import argparse
import os
import re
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
# on the next start, so every set writes. (Not save.popupdialog: while every
# part of the interface is hidden, as on this printer, it always stores 2.)
KEYS = [
    "save.filenameindex", "save.filexistact", "app.rundefaultapp", "image.qfactor",
    "image.rowsperstrip", "tiff-fax.faxdpi", "tiff-fax.lineheight", "general.startdlgindex",
    "general.startsubdlgindex", "general.tipdlg", "docuname.removepath", "app.apptimeoutinterval",
    "text.encoding", "text.linebreaks", "crop.originx", "crop.originy", "crop.dimx", "crop.dimy",
    "trim.left", "trim.right", "trim.top", "trim.bottom", "rotate.angle", "flip.type",
    "landscape.angle", "scaling.type", "app.waitappcompletion", "text.formfeed",
    "tiff-fax.adjustwidth", "crop.enable",
]


def file_lines(turn):
    return "".join("%s=%d\n" % (key, (turn + i) % 2 + 1) for i, key in enumerate(KEYS))


def script_line(traced):
    """The syscall_replay line for one line of strace's output, or None (as
    settings_run_bench.cpp makes them)."""
    paths = re.findall(r'"((?:[^"\\]|\\.)*)"', traced)
    if not paths:
        return None
    if traced.startswith("openat(AT_FDCWD, "):
        if "O_DIRECTORY" in traced:
            return "list " + paths[0]
        return "read " + paths[0] if "O_RDONLY" in traced else None
    if traced.startswith("newfstatat(AT_FDCWD, "):
        return "stat " + paths[0]
    if traced.startswith("readlink("):
        return "link " + paths[0]
    if traced.startswith(("rename(", "renameat(")):
        return "replace " + paths[-1]
    return None


def recorded_calls(command, env, folder, name):
    """The file-system calls of one start of command, as replay lines."""
    trace = os.path.join(folder, name + ".strace")
    subprocess.run(["strace", "-qq", "-s", "4096", "-e",
                    "trace=openat,newfstatat,readlink,rename,renameat", "-o", trace] + command,
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(trace) as f:
        return [line for line in map(script_line, f) if line]


def floor_scripts(cfg_command, set_command, env, folder):
    """Two replay scripts: the calls of one ovrixcfg run, and those plus the
    file replacements the set makes beyond the run's (each changed entry is
    one profile write, which replaces its file). The second is the least a
    set of many changed keys can cost next to a run of one."""
    run = recorded_calls(cfg_command, env, folder, "run")
    replaced = [line for line in recorded_calls(set_command, env, folder, "set")
                if line.startswith("replace ")]
    extra = replaced[sum(1 for line in run if line.startswith("replace ")):]
    paths = []
    for name, lines in (("run", run), ("floor", run + extra)):
        paths.append(os.path.join(folder, name + ".replay"))
        with open(paths[-1], "w") as f:
            f.write("".join(line + "\n" for line in lines))
    return paths, len(extra)


def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--exe", action="store_true")
    parser.add_argument("--replay", help="syscall_replay: also time the floor of set (Linux)")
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
    replays = []
    if args.replay and not args.exe:
        with open(os.path.join(scratch, "set.txt"), "w") as f:
            f.write(file_lines(1))
        replays, extra = floor_scripts([cfg, PRINTER, "image.qfactor=51"],
                                       [ctl, "set", "--printer", PRINTER, assignment_path], env,
                                       scratch)
        figures["calls of the run"] = []
        figures["+ %d entry writes" % extra] = []
    for turn in range(args.runs):
        with open(os.path.join(scratch, "set.txt"), "w") as f:
            f.write(file_lines(turn + 1))
        for name, script in zip(list(figures)[-2:] if replays else [], replays):
            figures[name].append(timed([args.replay, script], env))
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
    if replays:
        run_calls, floor_calls = (statistics.median(figures[n]) for n in list(figures)[-2:])
        print("floor of set: one run and the entry writes it cannot avoid, %.2fx one run"
              % ((base + floor_calls - run_calls) / base))
    subprocess.run(["rm", "-rf", scratch])
    return 0


if __name__ == "__main__":
    sys.exit(main())
