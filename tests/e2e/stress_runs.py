#!/usr/bin/env python3
"""Stress runs of ovrixcfg against one build, on the machines of run_e2e.py.

    stress_runs.py together --backend linux --build build/linux [--rounds N]
    stress_runs.py exits    --backend wine  --build build/windows [--runs N]
    stress_runs.py starts   --backend wine  --build build/windows [--runs N] [--workers N]

together: rounds of 20 runs started at once on the product printer, each
setting a different key (plain keys of several files and of one file, a
direct write, event and message keys, the e-mail, watermark and redirection
feature keys, a description-file key). After each round every run must have
exited 0, every change must be there, every settings and feature file
must be well-formed UTF-16 with no temporary file left beside it, and the
diagnostic log (on for these runs) must hold every run's lines, each whole,
and no run may have failed to write the report file that they all share.

exits: runs one after another, each an assignment to the product printer,
with the diagnostic log and the report file on; every exit code other than
0 is reported with its run number, the run's output, its report and the log
lines it left.

starts (Wine): a program that only exits 0 (tests/exit_probe.exe of the
Windows build) started many times, several at once, on one Wine prefix;
every exit code other than 0 is a failed start of Wine's, not the tool's.

Each prints its figures and closes with "N passed, N failed" (a round or a
run each). Sizes: see the README ("Stress runs").
"""

import argparse
import os
import re
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run_e2e  # noqa: E402
import cases as table  # noqa: E402
import gpd_cases  # noqa: E402

FOLDER = table.printer_folder(table.QX)

# (assignment, file in the printer folder or the description file, section, key, value)
TOGETHER = [
    ("image.qfactor=37", "image.ini", "image", "qfactor", "37"),
    ("image.color2bwthreshold=111", "image.ini", "image", "color2bwthreshold", "111"),
    ("tiff-fax.lineheight=17", "image.ini", "tiff-fax", "lineheight", "17"),
    ("tiff-fax.software=Stress Soft", "image.ini", "tiff-fax", "software", "Stress Soft"),
    ("save.filenameindex=4242", "save.ini", "save", "filenameindex", "4242"),
    ("save.popupdialog=2", "save.ini", "save", "popupdialog", "2"),
    ("general.startsubdlgindex=5", "general.ini", "general", "startsubdlgindex", "5"),
    ("general.sentinelfile=stress.txt", "general.ini", "general", "sentinelfile", "stress.txt"),
    ("general.hideui=save image", "general.ini", "general", "hideui", "save image"),
    ("docuname.unwantedstrings=Stress", "docuname.ini", "docuname", "unwantedstrings", "Stress"),
    ("event.startdoc=stress start", "event.ini", "event", "startdoc", "stress start"),
    ("event.enddoc=stress end", "event.ini", "event", "enddoc", "stress end"),
    ("message.apptitle=Stress Title", "message.ini", "message", "apptitle", "Stress Title"),
    ("message.msgname=Stress Name", "message.ini", "message", "msgname", "Stress Name"),
    ("email.servername=smtp.stress.example", "email.ini", "email", "servername", "smtp.stress.example"),
    ("email.subject=Stress Subject", "email.ini", "email", "subject", "Stress Subject"),
    ("watermark.watermark_1.watermark=STRESS", "watermark.ini", "watermark_1", "watermark", "STRESS"),
    ("watermark.watermark_2.font=Stress Sans", "watermark.ini", "watermark_2", "font", "Stress Sans"),
    ("printerredirection.printer_1.name=" + table.PLAIN, "printerredirection.ini", "printer_1",
     "name", table.PLAIN),
    ("gpd.dpi=200x200;200x100:200x200", None, None, None, gpd_cases.RES % (200, 100)),
]
assert len(TOGETHER) == 20
EXIT_ASSIGNMENT = "image.qfactor=55"
# The exits mode turns the diagnostic log on, to show why a run failed.
INSTALL = "%PROGRAMFILES%\\" + table.PRODUCT
LOG_FILE = "C:\\Program Files\\" + table.PRODUCT + "\\stress-log.txt"
LOG_CONFIG = ("[eventlog]\r\nlogfile=" + LOG_FILE + "\r\nenable=1\r\n").encode("ascii")
# Each run of the exits mode also writes the report file, as its very last
# step: a failed run without a report never reached the end of the tool.
REPORT_FILE = "C:\\Program Files\\" + table.PRODUCT + "\\stress-report.json"
TIME = re.compile(r"^\d{1,2}:\d\d:\d\d---")


def decode(data):
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    raise ValueError("no UTF-16LE byte-order mark")


def parse_ini(text):
    """{section: {key: value}} in lower case; raises ValueError on a line
    that is neither blank, a comment, a section nor key=value."""
    sections, current = {}, None
    for number, line in enumerate(text.replace("\r\n", "\n").split("\n"), 1):
        stripped = line.strip()
        if not stripped or stripped.startswith(";"):
            continue
        if stripped.startswith("[") and stripped.endswith("]"):
            current = sections.setdefault(stripped[1:-1].lower(), {})
        elif "=" in stripped and current is not None:
            key, value = stripped.split("=", 1)
            current[key.strip().lower()] = value.strip()
        else:
            raise ValueError("line %d is torn: %r" % (number, line[:60]))
    return sections


def check_round(backend):
    """Failures of the files after a round."""
    failures = []
    folder = backend.host(FOLDER)
    parsed = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not name.lower().endswith(".ini"):
            if name.lower() not in ("emailbody.txt", "sentineltemplate.txt"):
                failures.append("left in the printer folder: %s" % name)
            continue
        try:
            parsed[name.lower()] = parse_ini(decode(open(path, "rb").read()))
        except ValueError as error:
            failures.append("%s: %s" % (name, error))
    description = open(backend.host(table.QX_DESCRIPTION), "rb").read().decode("latin-1")
    for assignment, file, section, key, value in TOGETHER:
        if file is None:
            if value not in description:
                failures.append("lost %s" % assignment)
            continue
        got = parsed.get(file, {}).get(section, {}).get(key)
        if got != value:
            failures.append("lost %s (%s [%s] %s=%r)" % (assignment, file, section, key, got))
    return failures


def check_log(backend):
    """Failures of the diagnostic log after a round: one byte-order mark,
    every line whole (its time first), and every run's own lines there."""
    try:
        text = decode(open(backend.host(LOG_FILE), "rb").read())
    except (OSError, ValueError) as error:
        return ["log: %s" % error]
    failures = []
    lines = text.split("\r\n")
    if lines[-1] != "":
        failures.append("log: the last line has no CR LF")
    for line in lines[:-1]:
        if "\ufeff" in line or not TIME.match(line):
            failures.append("log: torn line %r" % line[:80])
    texts = [TIME.sub("", line) for line in lines[:-1]]
    asked = sum(1 for t in texts if t == 'ovrixcfg: printer asked for: "%s"' % table.QX)
    if asked != len(TOGETHER):
        failures.append("log: %d of %d runs logged their printer" % (asked, len(TOGETHER)))
    for assignment in (row[0] for row in TOGETHER):
        key = assignment.split("=", 1)[0]
        if not any(t.startswith('ovrixcfg: key "%s": row ' % key) for t in texts):
            failures.append("log: no line of the run of %s" % key)
    failures += ["log: %s" % t for t in texts if "writing the report" in t]
    return failures


def start_all(backend, assignments):
    procs = []
    for assignment in assignments:
        procs.append(subprocess.Popen(backend.tool_command([table.QX, assignment]), env=backend.env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    codes = []
    for proc in procs:
        try:
            codes.append(proc.wait(timeout=run_e2e.TIMEOUT * 3))
        except subprocess.TimeoutExpired:
            proc.kill()
            codes.append("timeout")
    return codes


def together(backend, rounds):
    case = {"name": "together", "prep": [("file", INSTALL + "\\configure.ini", LOG_CONFIG)],
            "files": {}, "product": table.PRODUCT}
    passed = failed = lost = 0
    for number in range(1, rounds + 1):
        # Under Wine: the printer folders go, and the driver comes again
        # with its original description file.
        backend.dirty_printers = True
        backend.prepare(case)
        backend.env = dict(backend.env, OVRIXCFG_REPORT=REPORT_FILE)
        if os.path.exists(backend.host(LOG_FILE)):
            os.remove(backend.host(LOG_FILE))
        try:
            codes = start_all(backend, [row[0] for row in TOGETHER])
            failures = ["%s exited %s" % (row[0], code)
                        for row, code in zip(TOGETHER, codes) if code != 0]
            failures += check_round(backend)
            failures += check_log(backend)
        finally:
            backend.finish_case()
        lost += sum(1 for f in failures if f.startswith("lost "))
        if failures:
            failed += 1
            print("FAIL round %d: %s" % (number, "; ".join(failures)))
        else:
            passed += 1
            print("ok   round %d" % number)
        sys.stdout.flush()
    print("together on %s: %d rounds of %d runs, %d changes lost" % (
        backend.name, rounds, len(TOGETHER), lost))
    return passed, failed


STDERR_LINES = 60  # of a failed run, the last ones shown


def new_log_lines(backend, seen):
    """The diagnostic log's lines after the first seen ones."""
    try:
        lines = decode(open(backend.host(LOG_FILE), "rb").read()).splitlines()
    except (OSError, ValueError):
        return []
    return lines[seen:]


def read_report(path):
    """The run's report file as one line, or why there is none."""
    try:
        return open(path, "rb").read().decode("utf-8", "replace").replace("\n", " ")
    except OSError as error:
        return "none (%s): the tool did not reach its end" % error.strerror


def reinstall_product_printer(backend):
    """Removes the product printer and installs it again, as the end-to-end
    runner does between cases."""
    backend.run_emu("remove-printer", table.QX, check=False)
    backend.add_printer(table.QX, "qxfax.gpd", {})
    backend.run_emu("default", table.QX)


def failed_start(backend, proc, report):
    """A silent exit that left no report never reached the tool's end, as a
    program that only exits 0 does under Wine now and then."""
    return backend.silent_exit(proc) and not os.path.exists(report)


def exits(backend, runs, reinstall_every=0, tolerate=0):
    """Passed, failed and tolerated runs: up to `tolerate` failed starts
    are reported and counted apart."""
    case = {"name": "exits", "prep": [("file", INSTALL + "\\configure.ini", LOG_CONFIG)],
            "files": {}, "product": table.PRODUCT}
    backend.prepare(case)
    backend.env = dict(backend.env, OVRIXCFG_REPORT=REPORT_FILE)
    report = backend.host(REPORT_FILE)
    seen = 0
    counts = {}
    passed = failed = tolerated = 0
    started = time.monotonic()
    try:
        for number in range(1, runs + 1):
            if reinstall_every and number % reinstall_every == 0:
                reinstall_product_printer(backend)
            if os.path.exists(report):
                os.remove(report)
            # Wine's own lines stay in the standard error shown: they may
            # tell why a run failed.
            proc = backend.timed_run(backend.tool_command([table.QX, EXIT_ASSIGNMENT]))
            code = proc.returncode
            counts[code] = counts.get(code, 0) + 1
            log = new_log_lines(backend, seen)
            seen += len(log)
            if code == 0:
                passed += 1
            elif not log and failed_start(backend, proc, report) and tolerated < tolerate:
                tolerated += 1
                print("note run %d: exit code 1 with no output, log line or report: a failed "
                      "start (tolerated)" % number)
            else:
                failed += 1
                print("FAIL run %d: exit code %d" % (number, code))
            if code != 0:
                print_output(number, proc)
                print("  report of run %d: %s" % (number, read_report(report)))
            for line in log:
                print("  log after run %d: %s" % (number, line))
            sys.stdout.flush()
    finally:
        backend.finish_case()
    print("exits on %s: %d runs in %.1f s, exit codes %s" % (
        backend.name, runs, time.monotonic() - started, format_counts(counts)))
    return passed, failed, tolerated


def print_output(number, proc):
    for name, data in (("stdout", proc.stdout), ("stderr", proc.stderr)):
        for line in data.decode("utf-8", "replace").splitlines()[-STDERR_LINES:]:
            print("  %s of run %d: %s" % (name, number, line))


def format_counts(counts):
    return ", ".join("%s: %d" % kv for kv in sorted(counts.items()))


def starts(backend, program, runs, workers):
    """Passed and failed starts of a program that only exits 0, `workers`
    at once on one machine. Every exit code other than 0 is a failure of
    the platform's process start, not of the tool."""
    command = backend.launcher() + [program]
    lock = threading.Lock()
    counts = {}
    next_run = [0]
    started = time.monotonic()

    def worker():
        while True:
            with lock:
                if next_run[0] >= runs:
                    return
                next_run[0] += 1
                number = next_run[0]
            proc = subprocess.run(command, env=backend.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=run_e2e.TIMEOUT)
            with lock:
                counts[proc.returncode] = counts.get(proc.returncode, 0) + 1
                if proc.returncode != 0:
                    print("FAIL run %d: exit code %d" % (number, proc.returncode))
                    print_output(number, proc)
                    sys.stdout.flush()

    threads = [threading.Thread(target=worker) for _ in range(workers)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    print("starts on %s: %d runs of %s, %d at once, in %.1f s, exit codes %s" % (
        backend.name, runs, os.path.basename(program), workers, time.monotonic() - started,
        format_counts(counts)))
    return counts.get(0, 0), runs - counts.get(0, 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("mode", choices=("together", "exits", "starts"))
    parser.add_argument("--backend", choices=("linux", "wine"), required=True)
    parser.add_argument("--build", required=True, help="build folder holding ovrixcfg and ovrixemu")
    parser.add_argument("--tool", help="the tool (default: BUILD/ovrixcfg[.exe])")
    parser.add_argument("--emu", help="the setup program (default: BUILD/ovrixemu[.exe])")
    parser.add_argument("--prefix", help="Wine prefix (default: BUILD/e2e-wineprefix)")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of the together mode")
    parser.add_argument("--runs", type=int, default=1000, help="runs of the exits and starts modes")
    parser.add_argument("--probe", help="starts mode: the program that only exits 0 "
                                        "(default: BUILD/tests/exit_probe.exe)")
    parser.add_argument("--workers", type=int, default=4, help="starts mode: runs at once")
    parser.add_argument("--wine-debug", metavar="CHANNELS",
                        help="WINEDEBUG of the runs (a failed run shows its standard error)")
    parser.add_argument("--tolerate", type=int, default=0, metavar="N",
                        help="exits mode: failed starts (exit code 1 with no output, log "
                             "line or report) reported as skipped instead of failed")
    parser.add_argument("--reinstall-every", type=int, default=0, metavar="N",
                        help="exits mode: install the product printer anew before every Nth run")
    args = parser.parse_args()
    if args.mode == "starts" and args.backend != "wine":
        parser.error("the starts mode measures Wine's process start: use --backend wine")

    backend = run_e2e.make_backend(args)
    if args.wine_debug and args.backend == "wine":
        backend.env["WINEDEBUG"] = args.wine_debug
    if isinstance(backend, run_e2e.WineBackend):
        backend.rows = [{"prep": [("file", INSTALL + "\\configure.ini", b"")], "files": {},
                         "product": table.PRODUCT}]
    passed = failed = skipped = 0
    try:
        backend.start()
        if args.mode == "together":
            passed, failed = together(backend, args.rounds)
        elif args.mode == "starts":
            probe = args.probe or os.path.join(args.build, "tests", "exit_probe.exe")
            passed, failed = starts(backend, os.path.abspath(probe), args.runs, args.workers)
        else:
            passed, failed, skipped = exits(backend, args.runs, args.reinstall_every, args.tolerate)
    except (run_e2e.SetupError, OSError) as error:
        print("FAIL machine setup: %s" % error)
        failed += 1
    finally:
        backend.stop()
    return run_e2e.print_summary(passed, failed, skipped)


if __name__ == "__main__":
    sys.exit(main())
