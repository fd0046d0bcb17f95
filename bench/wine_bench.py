#!/usr/bin/env python3
"""The Windows build under Wine: one settings run of ovrixcfg.exe,
`ovrixcfg.exe "Qx Fax" image.qfactor=80|81`, against win_floor.exe, a
program of ours that makes only the Win32 calls such a run cannot avoid
(the application-data folder, opening the printer, its driver's data file,
one profile read and one profile write of the same image.ini). Both are
started directly through `wine`, in turn, N times each, on a prefix that the
end-to-end runner's Wine backend prepares (the product printer installed);
the wineserver stays up between starts, as it does on a machine in use.

Usage: wine_bench.py BUILD_DIR [--runs N] [--prefix PREFIX]
BUILD_DIR is a windows preset build with OVRIX_BENCH=ON (for win_floor.exe).
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
import run_e2e  # noqa: E402


def start(command, env):
    began = time.monotonic()
    proc = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.monotonic() - began) * 1e3, proc.returncode


def peak_kb(command, env):
    """Largest resident set of one start, from /usr/bin/time."""
    proc = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    lines = proc.stderr.decode("utf-8", "replace").strip().splitlines()
    return int(lines[-1]) if lines and lines[-1].isdigit() else -1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--prefix")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    tool = os.path.join(build, "ovrixcfg.exe")
    emu = os.path.join(build, "ovrixemu.exe")
    floor = os.path.join(build, "bench", "win_floor.exe")
    for program in (tool, emu, floor):
        if not os.path.isfile(program):
            sys.exit("wine_bench: %s is missing (configure the windows preset with "
                     "-DOVRIX_BENCH=ON and build it)" % program)
    prefix = args.prefix or os.path.join(build, "bench-wineprefix")
    backend = run_e2e.WineBackend(tool, emu, prefix, rows=[])
    backend.start()
    env = backend.env
    printer = run_e2e.table.QX
    programs = {
        "ovrixcfg.exe settings run": [["wine", tool, printer, "image.qfactor=%d" % v] for v in (80, 81)],
        "win_floor.exe (unavoidable calls)": [["wine", floor, printer, str(v)] for v in (80, 81)],
    }
    # Warm-up: the tool's first run makes the printer folder and its files.
    for commands in programs.values():
        for command in commands:
            _, code = start(command, env)
            if code != 0:
                sys.exit("wine_bench: %s exited %d" % (" ".join(command), code))
    samples = {label: [] for label in programs}
    labels = list(programs)
    for round_number in range(args.runs):
        for i in range(len(labels)):
            label = labels[(round_number + i) % len(labels)]
            commands = programs[label]
            wall, code = start(commands[round_number % len(commands)], env)
            if code != 0:
                sys.exit("wine_bench: %s exited %d" % (label, code))
            samples[label].append(wall)
    print("%d runs each, in turn, under %s" % (
        args.runs, subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()))
    for label in labels:
        print("%-36s median %8.1f ms   min %8.1f ms   peak %6d KB" % (
            label, statistics.median(samples[label]), min(samples[label]),
            peak_kb(programs[label][0], env)))
    tool_samples, floor_samples = samples[labels[0]], samples[labels[1]]
    print("%-36s median %8.2fx    min %8.2fx" % (
        "ratio (tool / unavoidable calls)", statistics.median(tool_samples) / statistics.median(floor_samples),
        min(tool_samples) / min(floor_samples)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
