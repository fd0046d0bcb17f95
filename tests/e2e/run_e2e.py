#!/usr/bin/env python3
"""Runs the end-to-end cases of cases.py against a build of ovrixcfg.

    run_e2e.py --backend linux --build build/linux
    run_e2e.py --backend wine  --build build/windows

Backend linux: every case gets a fresh emulated machine (a new OVRIXEMU_ROOT
made by `ovrixemu init` and the standard printers). Backend wine: one Wine
prefix per build tree (<build>/e2e-wineprefix, made once by wine-run.sh and
kept with a persistent wineserver); the setup program ovrixemu.exe installs
the standard printers once per run, and between cases the runner removes the
folders the cases use and restores what a case changed (printers, uninstall
string, default printer).

Per case: prepare, snapshot the machine's drive C, run the tool, snapshot
again, then check the exit code, the expected files, the default printer,
that the tool printed nothing and that nothing changed outside the paths the
case expects. One line per case, then "N passed, N failed" (", N skipped"
when cases are known platform differences of this backend).
OVRIX_E2E_TRACE=1 prints every program start with the time it took.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cases as table  # noqa: E402
import key_cases  # noqa: E402  (after cases, which appends its cases)
import watermark_cases  # noqa: E402
import device_redirect_cases  # noqa: E402
import gpd_cases  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(HERE), "fixtures")
WINE_RUN = os.path.join(os.path.dirname(HERE), "wine", "wine-run.sh")
TIMEOUT = 60

STANDARD = [(table.QX, "qxfax.gpd", {}), (table.PLAIN, "plain.gpd", {})]
# One driver per data file: queues of one driver share its data file.
STANDARD_DEFAULT = table.QX
DRIVERS = {"qxfax.gpd": "Qx Fax Test Driver", "plain.gpd": "Plain Test Driver"}
STANDARD_CONNECTION = (table.CONNECTION, "qxfax.gpd", {"connection": True})
PLACEHOLDERS = ("%APPDATA%", "%PROGRAMDATA%", "%PROGRAMFILES%")
# Where Wine packages keep their 64-bit builtin modules.
WINE_MODULE_FOLDERS = ("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/wine/x86_64-windows",
                       "/usr/lib64/wine/x86_64-windows", "/opt/wine*/lib*/wine/x86_64-windows")
# What Wine itself may write on stderr (the missing 32-bit Wine notice).
WINE_NOISE = ("wine:", "err:", "fixme:", "warn:", "it looks like wine32 is missing",
              "multiarch needs to be enabled", 'execute "dpkg --add-architecture',
              "apt-get install wine32")


class SetupError(Exception):
    """The machine could not be prepared: the case fails before the tool runs."""


# ---- Windows paths on a drive C folder ------------------------------------

def find_user(drive_c):
    """The user whose profile the machine made (the one with AppData)."""
    users = os.path.join(drive_c, "users")
    names = sorted(os.listdir(users)) if os.path.isdir(users) else []
    for name in names:
        if os.path.isdir(os.path.join(users, name, "AppData")):
            return name
    raise SetupError("no user profile with AppData under " + users)


def expand(winpath, user):
    return (winpath.replace("%APPDATA%", "C:\\users\\" + user + "\\AppData\\Roaming")
            .replace("%PROGRAMDATA%", "C:\\ProgramData")
            .replace("%PROGRAMFILES%", "C:\\Program Files"))


def to_host(drive_c, winpath, user):
    """Host path of a drive C path; existing components match without regard
    to case, as on Windows."""
    path = expand(winpath, user)
    if not path[:2].upper() == "C:":
        raise SetupError("not a drive C path: " + winpath)
    host = drive_c
    for part in path[2:].replace("/", "\\").split("\\"):
        if part in ("", "."):
            continue
        exact = os.path.join(host, part)
        if not os.path.lexists(exact) and os.path.isdir(host):
            for entry in os.listdir(host):
                if entry.casefold() == part.casefold():
                    exact = os.path.join(host, entry)
                    break
        host = exact
    return host


# ---- snapshots -----------------------------------------------------------

def snapshot(top, skip):
    """Every entry under top: folders, links and files (size and time)."""
    entries = {}
    for folder, dirs, files in os.walk(top):
        rel_folder = os.path.relpath(folder, top)
        if any(rel_folder == s or rel_folder.startswith(s + os.sep) for s in skip):
            dirs[:] = []
            continue
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.normpath(os.path.join(rel_folder, name))
            st = os.lstat(path)
            if os.path.islink(path):
                entries[rel] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                entries[rel] = ("folder",)
            else:
                entries[rel] = ("file", st.st_size, st.st_mtime_ns, st.st_mode & 0o777)
    return entries


def changes(before, after):
    out = []
    for rel in sorted(set(before) | set(after)):
        if rel not in before:
            out.append(("created", rel))
        elif rel not in after:
            out.append(("removed", rel))
        elif before[rel] != after[rel]:
            out.append(("changed", rel))
    return out


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def show_bytes(data, limit=120):
    if data is None:
        return "no file"
    text = repr(data[:limit])
    return text + ("..." if len(data) > limit else "")


# ---- backends ------------------------------------------------------------

class Backend:
    """What a backend offers the runner; see LinuxBackend and WineBackend."""
    name = ""
    retries_flakes = False  # whether a case that saw a failed start gets a second attempt
    last_default = None
    connections = False
    limits = {}

    calls = 0
    call_seconds = 0.0
    silent_exits = 0  # runs that ended with exit code 1 and printed nothing

    def timed_run(self, command):
        """Runs a program; its standard error goes through a file: with two
        pipes, a run under Wine takes a second longer to see both closed."""
        started = time.monotonic()
        with tempfile.TemporaryFile() as err:
            proc = subprocess.run(command, env=self.env, stdout=subprocess.PIPE, stderr=err,
                                  timeout=TIMEOUT)
            err.seek(0)
            proc.stderr = err.read()
        Backend.calls += 1
        Backend.call_seconds += time.monotonic() - started
        if self.silent_exit(proc):
            Backend.silent_exits += 1
        if os.environ.get("OVRIX_E2E_TRACE"):
            print("  %.2f s  %s" % (time.monotonic() - started, " ".join(command[-4:])[:100]))
        return proc

    def silent_exit(self, proc):
        """Exit code 1 with no output but Wine's own lines: how a failed
        start under Wine looks (tests/wine/README.md, "Occasional failed
        starts")."""
        return (proc.returncode == 1 and not proc.stdout.strip()
                and not self.tool_stderr(proc.stderr).strip())

    def run_emu(self, *args, check=True):
        proc = self.timed_run(self.emu_command(list(args)))
        if check and self.retries_flakes and self.silent_exit(proc):
            # A set-up step that Wine ended at its start did nothing: once more.
            proc = self.timed_run(self.emu_command(list(args)))
        out = proc.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        if check and proc.returncode != 0:
            raise SetupError("ovrixemu %s: exit %d: %s" % (
                " ".join(args), proc.returncode, proc.stderr.decode("utf-8", "replace").strip()))
        return proc.returncode, out

    def add_printer(self, name, data, options):
        args = ["add-printer", name, "--driver-data", self.data_file(data), "--driver", DRIVERS[data]]
        if options.get("connection"):
            args.append("--connection")
        if options.get("no_user_devmode"):
            args.append("--no-user-devmode")
        self.run_emu(*args)

    def default_printer(self):
        _, out = self.run_emu("default", check=False)
        return out.strip("\n")

    def host(self, winpath):
        return to_host(self.drive_c, winpath, self.user)

    def prep(self, steps):
        for step in steps:
            kind = step[0]
            if kind == "printer":
                self.add_printer(step[1], step[2], step[3])
            elif kind == "remove":
                self.run_emu("remove-printer", step[1])
            elif kind == "setdefault":
                self.run_emu("default", step[1])
            elif kind == "uninstall":
                self.run_emu("set-uninstall-string", step[1])
            elif kind == "file":
                path = self.host(step[1])
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(step[2])
            elif kind == "folder":
                os.makedirs(self.host(step[1]), exist_ok=True)
            elif kind == "devmode":
                self.run_emu("devmode", step[1], "--level", str(step[2]),
                             *["%s=%s" % kv for kv in step[3].items()])
            elif kind == "run":
                self.run_tool(step[1])
            elif kind == "readonly":
                # Windows' read-only attribute is the missing write
                # permission, on the emulated machine as under Wine.
                os.chmod(self.host(step[1]), 0o444)
            else:
                raise SetupError("unknown prep step " + kind)

    def user_forms(self):
        """The spooler's user forms, {name: "WIDTHxHEIGHT"}."""
        _, out = self.run_emu("forms", table.QX)
        found = {}
        for line in out.splitlines():
            fields = line.split("\t")
            if len(fields) == 3 and fields[2] == "user":
                found[fields[0]] = fields[1]
        return found

    def check_forms(self, case):
        found = self.user_forms()
        if found == case["forms"]:
            return []
        return ["user forms %r, expected %r" % (found, case["forms"])]

    def devmode(self, name, level):
        """{member: text} of a printer's device mode at a level, None when
        the printer keeps none there."""
        code, out = self.run_emu("devmode", name, "--level", str(level), check=False)
        if code != 0:
            return None
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def hold(self, held):
        """Starts another program that holds the file open, reading and
        sharing nothing (a path), or as a (path, sharing, writing) triple
        asks; returns it once the file is held."""
        winpath, share, write = (held, "none", False) if isinstance(held, str) else held
        command = self.emu_command(["hold", expand(winpath, self.user), "--share", share] +
                                   (["--write"] if write else []))
        proc = subprocess.Popen(command, env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if proc.stdout.readline().strip() != b"held":
            proc.stdin.close()
            proc.wait(timeout=TIMEOUT)
            raise SetupError("cannot hold " + winpath)
        return proc

    def release(self, holders):
        for proc in holders:
            proc.stdin.close()
        for proc in holders:
            proc.wait(timeout=TIMEOUT)
            proc.stdout.close()

    def run_tool(self, args, env=None):
        saved = self.env
        if env:
            self.env = dict(saved, **env)
        try:
            proc = self.timed_run(self.tool_command(args))
        finally:
            self.env = saved
        return proc.returncode, proc.stdout, self.tool_stderr(proc.stderr)

    def tool_stderr(self, err):
        return err


class LinuxBackend(Backend):
    """A fresh emulated machine per case, in a temporary folder."""
    name = "linux"
    connections = True

    def __init__(self, tool, emu):
        self.tool, self.emu = tool, emu
        self.temp = None

    def emu_command(self, args):
        return [self.emu] + args

    def tool_command(self, args):
        return [self.tool] + args

    def data_file(self, name):
        return os.path.join(FIXTURES, name)

    def start(self):
        pass

    def prepare(self, case):
        self.finish_case()
        self.temp = tempfile.mkdtemp(prefix="ovrix-e2e-")
        root = os.path.join(self.temp, "machine")
        self.env = dict(os.environ, OVRIXEMU_ROOT=root)
        self.env.pop("OVRIXEMU_DEBUG_LOG", None)
        self.run_emu("init")
        self.drive_c = os.path.join(root, "drive_c")
        self.user = find_user(self.drive_c)
        for name, data, options in STANDARD + [STANDARD_CONNECTION]:
            self.add_printer(name, data, options)
        self.run_emu("default", STANDARD_DEFAULT)
        self.prep(case["prep"])

    def snapshot_top(self):
        # The whole folder around the machine: a path that escaped drive C
        # or the machine's root shows up too. The spooler and registry store
        # under system/ is the machine's own state, checked through the
        # default printer instead.
        return self.temp, [os.path.join("machine", "system")]

    def finish_case(self):
        if self.temp:
            shutil.rmtree(self.temp, ignore_errors=True)
            self.temp = None

    def stop(self):
        self.finish_case()


class WineBackend(Backend):
    """One Wine prefix for the run; cases share it and are reset between."""
    name = "wine"
    retries_flakes = True
    connections = False

    def __init__(self, tool, emu, prefix, rows=None):
        self.tool, self.emu, self.prefix = tool, emu, prefix
        self.rows = rows if rows is not None else table.CASES  # what resets must cover
        self.drive_c = os.path.join(prefix, "drive_c")
        self.dirty_printers = False
        self.dirty_uninstall = False
        self.last_default = None  # the default printer the last case left
        self.direct = False
        # The environment wine-run.sh gives Wine. The first call goes through
        # wine-run.sh, which makes the prefix and starts a persistent
        # wineserver; later calls start wine directly, which saves the
        # wrapper's own cost on each of the few hundred calls of a run.
        self.env = dict(os.environ, OVRIX_WINEPREFIX=prefix, WINEPREFIX=prefix, WINEARCH="win64",
                        WINEDEBUG="-all", OVRIX_UNDER_WINE="1",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d")
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)

    def launcher(self):
        return ["wine"] if self.direct else ["bash", WINE_RUN]

    def emu_command(self, args):
        return self.launcher() + [self.emu] + args

    def tool_command(self, args):
        return self.launcher() + [self.tool] + args

    def data_file(self, name):
        return "Z:" + os.path.join(FIXTURES, name).replace("/", "\\")

    def check_forms(self, case):
        # Known platform difference: Wine's form calls keep nothing, so no
        # user form is ever listed; the case's other checks still count.
        found = self.user_forms()
        if case["forms"]:
            print("note %s: known platform difference on wine: Wine's spooler keeps no user "
                  "forms (expected %d)" % (case["name"], len(case["forms"])))
        return [] if not found else ["user forms %r under Wine, which keeps none" % found]

    def tool_stderr(self, err):
        # Wine's own complaints are not the tool's output.
        lines = [line for line in err.decode("utf-8", "replace").splitlines()
                 if not line.startswith(WINE_NOISE)]
        return "\n".join(lines).encode()

    def start(self):
        self.run_emu("init")
        self.direct = True
        self.provide_driver_module()
        self.user = find_user(self.drive_c)
        self.reset_printers()

    def provide_driver_module(self):
        """Installing a driver needs its rendering module as a file in the
        system folder; some Wine packages leave Wine's PostScript driver out
        of new prefixes, so the prefix gets a copy of Wine's own."""
        target = os.path.join(self.drive_c, "windows", "system32", "wineps.drv")
        if os.path.exists(target):
            return
        for pattern in WINE_MODULE_FOLDERS:
            for folder in sorted(glob.glob(pattern)):
                source = os.path.join(folder, "wineps.drv")
                if os.path.isfile(source):
                    shutil.copyfile(source, target)
                    return

    def reset_printers(self):
        names = {table.QX, table.PLAIN, table.CONNECTION}
        for row in self.rows:
            names.update(step[1] for step in row["prep"] if step[0] == "printer")
        for name in sorted(names):
            self.run_emu("remove-printer", name, check=False)
        for name, data, options in STANDARD:
            self.add_printer(name, data, options)
        self.run_emu("default", STANDARD_DEFAULT)
        self.dirty_printers = False

    def reset_paths(self):
        """Folders the cases create or expect: removed before every case."""
        tops = set()
        for row in self.rows:
            paths = list(row["files"]) + [s[1] for s in row["prep"] if s[0] in ("file", "folder")]
            for path in paths:
                for placeholder in PLACEHOLDERS:
                    if path.startswith(placeholder + "\\"):
                        first = path[len(placeholder) + 1:].split("\\")[0]
                        tops.add(placeholder + "\\" + first)
            for placeholder in ("%APPDATA%", "%PROGRAMDATA%"):
                tops.add(placeholder + "\\" + row["product"])
        return sorted(tops)

    def prepare(self, case):
        for top in self.reset_paths():
            path = self.host(top)
            if os.path.lexists(path):
                shutil.rmtree(path)
        if self.dirty_uninstall:
            self.run_emu("remove-uninstall-string")
            self.dirty_uninstall = False
        if self.dirty_printers:
            self.reset_printers()
        if self.last_default != STANDARD_DEFAULT:
            self.run_emu("default", STANDARD_DEFAULT)
        steps = [s[0] for s in case["prep"]]
        # Installing the drivers again also puts back their data files.
        writes_driver_files = any(path.upper().startswith(table.DRIVER_FOLDER.upper() + "\\")
                                  for path in case["files"])
        self.dirty_printers = any(k in ("printer", "remove") for k in steps) or writes_driver_files
        self.dirty_uninstall = "uninstall" in steps
        self.prep(case["prep"])

    def snapshot_top(self):
        return self.drive_c, []

    def finish_case(self):
        pass

    def stop(self):
        pass


# ---- one case --------------------------------------------------------------

def check_case(backend, case):
    """Runs one case; returns the list of failures (empty: passed)."""
    failures = []
    backend.prepare(case)
    top, skip = backend.snapshot_top()
    expected = {path: (backend.host(path), want) for path, want in case["files"].items()}
    before_bytes = {path: read_bytes(host) for path, (host, _) in expected.items()}
    before_stat = {path: file_stat(host) for path, (host, _) in expected.items()}
    # The runner made the standard default itself; only a case that touches
    # the printers needs it read back.
    touches = any(step[0] in ("printer", "remove", "setdefault") for step in case["prep"])
    default_before = backend.default_printer() if touches else STANDARD_DEFAULT
    if "default" in case and default_before == case["default"]:
        failures.append("the default printer is already %r before the run" % default_before)
    before = snapshot(top, skip)

    holders = []
    try:
        for path in case.get("held", []):
            holders.append(backend.hold(path))
        code, out, err = backend.run_tool(case["args"], case.get("env"))
    finally:
        backend.release(holders)

    after = snapshot(top, skip)
    if code != case["exit"]:
        failures.append("exit code %d, expected %d" % (code, case["exit"]))
    if out or err:
        failures.append("the tool printed something: %r %r" % (out[:200], err[:200]))
    for path, (host, want) in expected.items():
        failures += check_file(path, host, want, before_bytes[path], before_stat[path])
    default_after = backend.default_printer()
    backend.last_default = default_after
    want_default = case.get("default", default_before)
    if default_after != want_default:
        failures.append("default printer %r, expected %r" % (default_after, want_default))
    failures += unexpected_changes(top, before, after, [host for host, _ in expected.values()])
    if "forms" in case:
        failures += backend.check_forms(case)
    failures += check_devmodes(backend, case.get("devmodes", {}))
    return failures


def check_devmodes(backend, devmodes):
    """Device modes after the run: {(printer, level): {member: value}} holds
    the members named, table.NO_DEVMODE that the level keeps none."""
    failures = []
    for (name, level), want in sorted(devmodes.items()):
        got = backend.devmode(name, level)
        if want == table.NO_DEVMODE or got is None:
            if (want == table.NO_DEVMODE) != (got is None):
                failures.append("level-%d device mode of %s: %s, expected %s" % (
                    level, name, "none" if got is None else "one",
                    "none" if want == table.NO_DEVMODE else "one"))
            continue
        wrong = {k: got.get(k) for k, v in want.items() if got.get(k) != str(v)}
        if wrong:
            failures.append("level-%d device mode of %s: %s, expected %s" % (
                level, name, wrong, {k: str(want[k]) for k in wrong}))
    return failures


def file_stat(host):
    """Modification time and permissions of a file, None when there is none."""
    try:
        st = os.lstat(host)
    except OSError:
        return None
    return (st.st_mtime_ns, st.st_mode & 0o777)


def check_file(path, host, want, before, before_stat=None):
    now = read_bytes(host)
    if isinstance(want, tuple) and want[0] == table.WRITABLE:
        failures = check_file(path, host, want[1], before)
        if now is not None and not os.stat(host).st_mode & 0o200:
            failures.append(path + " is still read-only")
        return failures
    if callable(want):
        return [path + ": " + failure for failure in want(now)]
    if want == table.ABSENT:
        return [] if not os.path.lexists(host) else [path + " exists, expected absent"]
    if want == table.FOLDER:
        return [] if os.path.isdir(host) else [path + " is no folder"]
    if want == table.NO_FILES:
        if not os.path.lexists(host):
            return []
        if not os.path.isdir(host):
            return [path + " is no folder"]
        found = [os.path.join(d, f) for d, _, files in os.walk(host) for f in files]
        return [path + " holds files: " + ", ".join(os.path.relpath(f, host) for f in found)] \
            if found else []
    if want == table.UNCHANGED:
        if before is None:
            return [path + " did not exist before the run (table error)"]
        return [] if now == before else [path + " changed: %s" % show_bytes(now)]
    if want == table.UNTOUCHED:
        if before is None:
            return [path + " did not exist before the run (table error)"]
        if now != before:
            return [path + " changed: %s" % show_bytes(now)]
        after_stat = file_stat(host)
        if after_stat[0] != before_stat[0]:
            return [path + " was written again (same bytes, new modification time)"]
        return [] if after_stat == before_stat else [path + " changed its permissions"]
    if now != want:
        return [path + ": %s, expected %s" % (show_bytes(now), show_bytes(want))]
    return []


def unexpected_changes(top, before, after, allowed_hosts):
    """Changes at paths no expectation names (folders above them may appear)."""
    allowed = set()
    for host in allowed_hosts:
        rel = os.path.relpath(host, top)
        while rel not in ("", ".", os.pardir):
            allowed.add(rel)
            rel = os.path.dirname(rel)
    # A folder the case expects to be made may come with its parents; only
    # entries inside it are suspects.
    return ["unexpected: %s %s" % (what, rel) for what, rel in changes(before, after)
            if rel not in allowed]


# ---- main ------------------------------------------------------------------

def make_backend(args):
    exe = ".exe" if args.backend == "wine" else ""
    tool = args.tool or os.path.join(args.build, "ovrixcfg" + exe)
    emu = args.emu or os.path.join(args.build, "ovrixemu" + exe)
    for path in (tool, emu):
        if not os.path.isfile(path):
            sys.exit("run_e2e.py: missing " + path)
    if args.backend == "linux":
        return LinuxBackend(os.path.abspath(tool), os.path.abspath(emu))
    prefix = args.prefix or os.path.join(args.build, "e2e-wineprefix")
    return WineBackend(os.path.abspath(tool), os.path.abspath(emu), os.path.abspath(prefix))


def run_case(backend, case):
    """Prepares the machine, runs the case and returns its failures."""
    try:
        return check_case(backend, case)
    except (SetupError, subprocess.TimeoutExpired, OSError) as error:
        return ["setup: %s" % error]
    finally:
        backend.finish_case()


def print_summary(passed, failed, skipped):
    """Prints the closing line and returns the exit code."""
    summary = "%d passed, %d failed" % (passed, failed)
    if skipped:
        summary += ", %d skipped" % skipped
    print(summary)
    return 0 if failed == 0 else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--backend", choices=("linux", "wine"), required=True)
    parser.add_argument("--build", required=True, help="build folder holding ovrixcfg and ovrixemu")
    parser.add_argument("--tool", help="the tool (default: BUILD/ovrixcfg[.exe])")
    parser.add_argument("--emu", help="the setup program (default: BUILD/ovrixemu[.exe])")
    parser.add_argument("--prefix", help="Wine prefix (default: BUILD/e2e-wineprefix)")
    parser.add_argument("-k", dest="pattern", action="append",
                        help="run only cases whose name contains this (repeatable: any of them)")
    parser.add_argument("--sample", type=int, default=1,
                        help="run every N-th case only (the sanitizer build: memory, not table)")
    args = parser.parse_args()

    backend = make_backend(args)
    started = time.monotonic()
    passed = failed = skipped = 0
    # Every key of the settings store has its row in key_cases.py.
    missing = (key_cases.missing_keys() + watermark_cases.missing_keys() +
               device_redirect_cases.missing_keys() + gpd_cases.missing_keys())
    if missing:
        print("FAIL key table: no end-to-end row in key_cases.py or gpd_cases.py for " + ", ".join(missing))
        failed += 1
    try:
        backend.start()
        for number, case in enumerate(table.CASES):
            if args.pattern and not any(p in case["name"] for p in args.pattern):
                continue
            if number % args.sample != 0:
                continue
            other = [b for b in case["only"] if b != backend.name]
            reason = case["only"].get(other[0]) if other and backend.name not in case["only"] else None
            if reason:
                print("skip %s: known platform difference on %s: %s" % (
                    case["name"], backend.name, reason))
                skipped += 1
                continue
            silent_before = Backend.silent_exits
            failures = run_case(backend, case)
            if failures and backend.retries_flakes and Backend.silent_exits > silent_before:
                # Wine now and then ends a program at its start with exit
                # code 1 and no output (tests/wine/README.md, "Occasional
                # failed starts"); a case that saw such an exit fails only
                # when a fresh second attempt fails too.
                print("retry %s: first attempt on %s: %s" % (
                    case["name"], backend.name, "; ".join(failures)))
                failures = run_case(backend, case)
            if failures:
                failed += 1
                print("FAIL %s: %s" % (case["name"], "; ".join(failures)))
            else:
                passed += 1
                print("ok   %s" % case["name"])
            sys.stdout.flush()
    except SetupError as error:
        print("FAIL machine setup: %s" % error)
        failed += 1
    finally:
        backend.stop()
    print("e2e on %s: %.1f s, %d program starts taking %.1f s" % (
        backend.name, time.monotonic() - started, Backend.calls, Backend.call_seconds))
    return print_summary(passed, failed, skipped)


if __name__ == "__main__":
    sys.exit(main())
