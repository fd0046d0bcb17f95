#!/usr/bin/env python3
"""ovrixctl end to end on emulated machines (the Linux build), and set
against the runs under Wine (the Windows build).

    ctl_e2e.py --build build/linux [--files 60] [--seed 1]
    ctl_e2e.py --build build/windows --backend wine [--files 8]

- set of a file equals the same lines run one by one through ovrixcfg, byte
  for byte, over random files of 1 to 40 lines (fixed seeds); every file of
  the machine is compared but the memory file and the diagnostic log;
- get after set gives the value set names as stored; export then set of the
  export changes nothing;
- printers, keys, get and export leave every file of the machine as it was,
  on a printer never configured too;
- bad files (each line fault, an empty file, only comments, UTF-16 without
  its mark, mixed line ends, a file over 16 MiB) exit 2, name the bad line
  and write nothing;
- exit codes 0, 1, 2, 3, and a file held open during set (exit 1, the other
  lines applied).
"""

import argparse
import difflib
import hashlib
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "e2e"))
import cases  # noqa: E402
import key_cases  # noqa: E402

FIXTURES = os.path.join(TESTS, "fixtures")
QX = cases.QX
PLAIN = cases.PLAIN

# Keys beyond the settings files, with values the command line can carry.
MORE_ROWS = [
    ("email.port", "587"), ("email.method", "1"), ("email.subject", "Weekly fax"),
    ("email.ssl", "1"), ("email.servername", "mail.example"), ("email.auth", "9"),
    ("email.body", "Please find the fax attached."),
    ("watermark.enable", "1"), ("watermark.watermark_1.watermark", "DRAFT"),
    ("watermark.watermark_1.angle", "30"), ("watermark.watermark_2.type", "1"),
    ("printerredirection.copies", "4"), ("printerredirection.enable", "1"),
    ("printerredirection.printer_1.enable", "1"),
    ("gpd.dpi", "200x200;200x100:200x200"), ("gpd.color", "mono"), ("gpd.papersize", "A0"),
    ("gpd.orientation", "landscape:portrait"),
    ("printer.9.dmOrientation", "2"), ("printer.8.dmPaperSize", "9"),
    ("printer.8.dmColor", "2"), ("printer.9.dmPrintQuality", "200"),
    ("event.enable", "1"), ("message.msgpost", "1"),
    # Values a later load reads otherwise than the key stored them: all four
    # parts hidden make the dialog setting 2; decimals keep four places.
    ("save.popupdialog", "0"), ("scaling.horizontal", "1.23456"), ("scaling.vertical", "-7"),
]
# Quotes around a value are not here: the command line takes them off, a
# file keeps them, so set and ovrixcfg differ there on purpose.
# The memory file, which set never writes; the emulation's kernel objects
# (the run lock's mutex) are not files of the machine.
NOT_COMPARED = ("ovrixcfg.ini",)
KERNEL_OBJECTS = "system"


def second_names():
    """The second names of the key table, as its source spells them."""
    with open(key_cases.KEY_TABLE, encoding="utf-8") as f:
        pairs = re.findall(r'\{u"([^"]+)", u"([^"]+)"', f.read())
    return {alias for key, alias in pairs if alias != key}


def pool(build, exe=False):
    """One key a setting: a second name would repeat a first."""
    aliases = second_names()
    rows = {}
    for row in key_cases.KEY_ROWS + MORE_ROWS:
        if row[0] != "copy.ini" and row[0] not in aliases:
            rows.setdefault(row[0].lower(), (row[0], row[1]))
    return list(rows.values())


class Machine:
    """One emulated machine with the standard printers."""

    def __init__(self, build, folder):
        self.build = build
        self.root = folder
        self.env = dict(os.environ, OVRIXEMU_ROOT=folder)
        self.env.pop("OVRIXCFG_REPORT", None)
        self.emu("init")
        self.emu("add-printer", QX, "--driver-data", os.path.join(FIXTURES, "qxfax.gpd"),
                 "--driver", "Qx Fax Test Driver")
        self.emu("add-printer", PLAIN, "--driver-data", os.path.join(FIXTURES, "plain.gpd"),
                 "--driver", "Plain Test Driver")

    def emu(self, *args):
        return subprocess.run([os.path.join(self.build, "ovrixemu"), *args], env=self.env,
                              check=True, capture_output=True, text=True).stdout

    def cfg(self, *args):
        return subprocess.run([os.path.join(self.build, "ovrixcfg"), *args], env=self.env,
                              capture_output=True).returncode

    def ctl(self, *args, stdin=None):
        done = subprocess.run([os.path.join(self.build, "ovrixctl"), *args], env=self.env,
                              input=stdin, capture_output=True)
        return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")

    def state(self):
        """Every file's hash by its path in the machine, the devices' state too."""
        hashes = {}
        for folder, subfolders, names in os.walk(self.root):
            if folder == self.root and KERNEL_OBJECTS in subfolders:
                subfolders.remove(KERNEL_OBJECTS)
            for name in names:
                path = os.path.join(folder, name)
                if name in NOT_COMPARED or os.path.islink(path):
                    continue
                with open(path, "rb") as f:
                    hashes[os.path.relpath(path, self.root)] = hashlib.sha256(f.read()).hexdigest()
        for level in ("8", "9"):
            hashes["devmode " + level] = self.emu("devmode", QX, "--level", level)
        hashes["forms"] = self.emu("forms")
        return hashes


class WineMachine:
    """The Windows build under Wine: one prefix with the standard printers,
    put back between runs (printer folders removed, printers and their
    driver files installed again)."""

    def __init__(self, build, prefix):
        import run_e2e  # the Wine backend of the end-to-end table
        self.backend = run_e2e.WineBackend(os.path.join(build, "ovrixcfg.exe"),
                                           os.path.join(build, "ovrixemu.exe"), prefix, rows=[])
        self.backend.start()
        self.ctl_exe = os.path.join(build, "ovrixctl.exe")
        self.product = self.backend.host("%APPDATA%\\" + cases.PRODUCT)
        self.driver_folder = self.backend.host(cases.DRIVER_FOLDER)

    def reset(self):
        if os.path.lexists(self.product):
            shutil.rmtree(self.product)
        self.backend.reset_printers()

    def cfg(self, *args):
        return self.backend.timed_run(self.backend.tool_command(list(args))).returncode

    def ctl(self, *args, stdin=None):
        done = subprocess.run(self.backend.launcher() + [self.ctl_exe, *args], env=self.backend.env,
                              input=stdin, capture_output=True, timeout=120)
        return done.returncode, done.stdout.decode("utf-8", "replace"), \
            done.stderr.decode("utf-8", "replace")

    def state(self):
        hashes = {}
        for top in (self.product, self.driver_folder):
            for folder, _, names in os.walk(top):
                for name in names:
                    if name in NOT_COMPARED:
                        continue
                    path = os.path.join(folder, name)
                    with open(path, "rb") as f:
                        hashes[os.path.relpath(path, top)] = hashlib.sha256(f.read()).hexdigest()
        for level in ("8", "9"):
            hashes["devmode " + level] = self.backend.run_emu("devmode", QX, "--level", level,
                                                              check=False)[1]
        return hashes


# Wine's AddFormW keeps nothing, so a paper size that needs a user form
# (A0, B0(ISO)...) never reads back as offered, and test keeps seeing drift.
WINE_FORMS = ("Wine's form calls are stubs: a user form that set adds is never listed, so a "
              "paper size that needs one reads as not offered")


def only_user_forms_differ(tested):
    lines = tested.splitlines()
    return bool(lines) and all(line.startswith(("gpd.papersize: ", "changed: form:"))
                               for line in lines)


def without_forms(printed):
    """What set printed, less what Wine's form stubs change: the forms
    listed as changed, and the paper sizes read back (a user form set adds
    is never listed)."""
    return [line for line in printed.splitlines()
            if not line.startswith(("changed: form:", "gpd.papersize: "))]


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def test_set_equals_runs_wine(build, scratch, files, seed, checks):
    """The Windows build: set against the same lines run through ovrixcfg.exe,
    each on the machine put back to the same start."""
    m = WineMachine(build, os.path.join(build, "ctl-wineprefix"))
    rows = pool(build, exe=True)
    rng = random.Random(seed)
    for n in range(files):
        lines = random_file(rng, rows, most=12)
        path = write_file(scratch, lines)
        m.reset()
        start = m.state()
        what_if = m.ctl("set", "--what-if", "--printer", QX, wine_path(path))
        checks.check(not differences(start, m.state()), "wine file %d: what-if wrote in %s"
                     % (n, differences(start, m.state())[:5]))
        code, out, err = m.ctl("set", "--printer", QX, wine_path(path))
        checks.check(code == 0, "wine file %d: set exit %d: %s" % (n, code, err.strip()[-300:]))
        if what_if[:2] != (code, out) and without_forms(what_if[1]) == without_forms(out):
            # Wine's form stubs "add" a form that is there and "delete" one
            # that is not; the overlay refuses both, as Windows does.
            print("note wine file %d: known platform difference on wine: %s" % (n, WINE_FORMS))
        else:
            checks.check(what_if[:2] == (code, out), "wine file %d: what-if (exit %d) printed "
                         "otherwise than set (exit %d):\n%s" % (n, what_if[0], code, "\n".join(
                             difflib.unified_diff(what_if[1].splitlines(), out.splitlines(),
                                                  "what-if", "set", lineterm="")))[-1500:])
        tested = m.ctl("test", "--printer", QX, wine_path(path))
        if tested[:2] != (0, "") and only_user_forms_differ(tested[1]):
            print("note wine file %d: known platform difference on wine: %s" % (n, WINE_FORMS))
        else:
            checks.check(tested[:2] == (0, ""), "wine file %d: test after set: %r"
                         % (n, tested[:2]))
        by_set = m.state()
        m.reset()
        for line in lines:
            m.cfg(QX, line)
        diff = differences(by_set, m.state())
        checks.check(not diff, "wine file %d (%d lines): set differs from the runs in %s"
                     % (n, len(lines), diff[:5]))
    test_stretch_cases_wine(m, scratch, checks)
    m.reset()


# Files whose lines share one save where that ends as a save per line would:
# each case prepares the printer with ovrixcfg runs, may respell an entry by
# hand (file, text found, its new spelling), then compares set of its lines
# with the same lines run one by one.
STRETCH_CASES = [
    # A value put back by a second key of the same field: a save per line
    # rewrites the entry twice, which respells it; one save would not.
    ("put back, respelt entry", ["image.qfactor=75", "crop.enable=0"],
     ("image.ini", "qfactor=75", "qfactor = 075"),
     ["image.qfactor=50", "crop.enable=1", "crop.originx=3", "tiff.qfactor=75"]),
    # The same, the entry in another file than the keys around it.
    ("put back, other file", ["image.rowsperstrip=1"],
     ("image.ini", "rowsperstrip=1", "rowsperstrip= 01"),
     ["crop.enable=1", "image.rowsperstrip=2", "text.encoding=2", "tiff.rowsperstrip=1"]),
    # With every part hidden, a load puts save.popupdialog back to 2: the
    # lines after it start from that.
    ("hideui and popupdialog", ["save.popupdialog=2"], None,
     ["crop.enable=1", "save.popupdialog=1", "crop.originx=4", "save.filexistact=1",
      "general.tipdlg=0"]),
    # Normalisation across fields: the colour and compression follow the
    # format, line by line.
    ("format rules", ["image.fileformat=2"], None,
     ["image.imagecolor=0", "image.compression=1", "bmp.imagecolor=3", "jpeg.compression=5",
      "image.qfactor=300"]),
    # A value out of range in the file, normalised by every load.
    ("out of range in the file", ["save.filexistact=1"],
     ("save.ini", "filexistact=1", "filexistact=9"),
     ["save.filenameindex=4", "crop.dimx=10", "save.popupdialog=0"]),
    # general.zip is stored whole but read as its low 8 bits: the next
    # line's save writes what the load read.
    ("a number read as 8 bits", [], None,
     ["general.zip=300", "crop.enable=1", "general.stsdlgtransparency=55"]),
    # Plain keys around keys that are not.
    ("mixed kinds", [], None,
     ["crop.enable=1", "app.name=notepad.exe", "crop.originx=7", "email.port=25",
      "crop.originy=8", "scaling.horizontal=1.5", "crop.dimx=9"]),
]


def respell(path, found, spelt):
    """Replaces found by spelt in a settings file, in its own encoding."""
    with open(path, "rb") as f:
        data = f.read()
    encoding = "utf-16" if data.startswith(b"\xff\xfe") else "latin-1"
    text = data.decode(encoding)
    assert found in text, "%s holds no %r" % (path, found)
    with open(path, "wb") as f:
        f.write(text.replace(found, spelt).encode(encoding))


def prepare_stretch_case(m, host_folder, prepare, edit):
    for line in prepare:
        m.cfg(QX, line)
    if edit:
        respell(os.path.join(host_folder, edit[0]), edit[1], edit[2])


def test_stretch_cases(build, scratch, checks):
    for name, prepare, edit, lines in STRETCH_CASES:
        path = write_file(scratch, lines)
        a = Machine(build, os.path.join(scratch, "stretch-a"))
        b = Machine(build, os.path.join(scratch, "stretch-b"))
        for m in (a, b):
            m.cfg(QX, "crop.enable=0")  # the printer's files in place
            prepare_stretch_case(m, host_printer_folder(m), prepare, edit)
        code, _, err = a.ctl("set", "--printer", QX, path)
        checks.check(code == 0, "%s: set exit %d: %s" % (name, code, err.strip()))
        for line in lines:
            b.cfg(QX, line)
        diff = differences(a.state(), b.state())
        checks.check(not diff, "%s: set differs from the runs in %s" % (name, diff[:5]))
        shutil.rmtree(a.root)
        shutil.rmtree(b.root)


def stretch_case_wine(m, path, prepare, edit, lines):
    """The files after set, after the runs, and set's exit and errors."""
    states = []
    for by_set in (True, False):
        m.reset()
        m.cfg(QX, "crop.enable=0")
        prepare_stretch_case(m, os.path.join(m.product, QX), prepare, edit)
        if by_set:
            code, _, err = m.ctl("set", "--printer", QX, wine_path(path))
        else:
            for line in lines:
                m.cfg(QX, line)
        states.append(m.state())
    return differences(*states), code, err


def test_stretch_cases_wine(m, scratch, checks):
    import run_e2e
    for name, prepare, edit, lines in STRETCH_CASES:
        path = write_file(scratch, lines)
        silent_before = run_e2e.Backend.silent_exits
        diff, code, err = stretch_case_wine(m, path, prepare, edit, lines)
        if (diff or code != 0) and run_e2e.Backend.silent_exits > silent_before:
            # A run Wine ended at its start (tests/wine/README.md, "Occasional
            # failed starts"): the case fails only when a second try does.
            print("retry wine %s: first attempt: exit %d, differs in %s" % (name, code, diff[:5]))
            diff, code, err = stretch_case_wine(m, path, prepare, edit, lines)
        checks.check(code == 0, "wine %s: set exit %d: %s" % (name, code, err.strip()))
        checks.check(not diff, "wine %s: set differs from the runs in %s" % (name, diff[:5]))


def host_printer_folder(m):
    return os.path.join(m.root, "drive_c", "users", cases_user(m.root), "AppData", "Roaming",
                        cases.PRODUCT, QX)


def differences(a, b):
    return sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k))


class Checks:
    def __init__(self):
        self.failed = []
        self.count = 0

    def check(self, ok, what):
        self.count += 1
        if not ok:
            self.failed.append(what)
            print("FAIL", what)


def write_file(folder, lines, name="set.txt"):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(line + "\n" for line in lines))
    return path


def random_file(rng, rows, most=40):
    count = rng.randint(1, most)
    chosen = rng.sample(rows, min(count, len(rows)))
    return ["%s=%s" % row for row in chosen]


def check_what_if_and_test(m, path, checks, label):
    """set --what-if prints what set then prints and writes nothing; test
    exits 1 exactly when that set changes something. Gives set's result."""
    start = m.state()
    what_if = m.ctl("set", "--what-if", "--printer", QX, path)
    drift, _, _ = m.ctl("test", "--printer", QX, path)
    checks.check(not differences(start, m.state()),
                 "%s: what-if or test wrote in %s" % (label, differences(start, m.state())[:5]))
    done = m.ctl("set", "--printer", QX, path)
    checks.check(what_if == done, "%s: what-if printed otherwise than set:\n%s\n---- set:\n%s"
                 % (label, what_if[1][-600:], done[1][-600:]))
    changes = any(line.startswith("changed: ") for line in done[1].splitlines())
    checks.check(drift == (1 if changes else 0), "%s: test exits %d before a set that %s"
                 % (label, drift, "changed something" if changes else "changed nothing"))
    return done


def test_set_equals_runs(build, scratch, files, seed, checks):
    rows = pool(build)
    rng = random.Random(seed)
    for n in range(files):
        lines = random_file(rng, rows)
        a = Machine(build, os.path.join(scratch, "a%d" % n))
        b = Machine(build, os.path.join(scratch, "b%d" % n))
        path = write_file(scratch, lines)
        code, out, err = check_what_if_and_test(a, path, checks, "file %d" % n)
        checks.check(code == 0, "file %d: set exit %d: %s" % (n, code, err.strip()))
        for line in lines:
            b.cfg(QX, line)
        diff = differences(a.state(), b.state())
        checks.check(not diff, "file %d (%d lines): set differs from the runs in %s"
                     % (n, len(lines), diff[:5]))
        # Once more on the state the set left: a file whose later lines
        # change how an earlier one is stored (email.method after email.auth)
        # may still change something; test must say so exactly then.
        check_what_if_and_test(a, path, checks, "file %d again" % n)
        if n < 3:
            check_export_round_trip(a, scratch, checks, "file %d" % n)
        shutil.rmtree(a.root)
        shutil.rmtree(b.root)


def check_export_round_trip(m, scratch, checks, label):
    """The export set again keeps every value; a feature file the printer
    never had is made by that first set, with the values read; from then on
    set of the export changes nothing at all."""
    _, exported, _ = m.ctl("export", "--printer", QX)
    path = write_file(scratch, exported.splitlines(), "export.txt")
    code, out, err = m.ctl("set", "--printer", QX, path)
    checks.check(code == 0, "%s: set of the export exits %d: %s" % (label, code, err.strip()))
    _, again, _ = m.ctl("export", "--printer", QX)
    checks.check(again == exported, "%s: set of the export changed values" % label)
    before = m.state()
    code, out, err = m.ctl("set", "--printer", QX, path)
    changed = [line for line in out.splitlines() if line.startswith("changed: ")]
    checks.check(code == 0 and not changed,
                 "%s: the second set of the export changed something: %s" % (label, changed[:5]))
    checks.check(not differences(before, m.state()), "%s: the second set of the export wrote" % label)


def test_json_round_trip(build, scratch, checks):
    """export --json | set --json changes nothing; a value with line breaks
    goes in and comes back whole through JSON."""
    m = Machine(build, os.path.join(scratch, "json"))
    m.cfg(QX, "image.qfactor=42")
    template = "first line\r\nsecond \u00e9 line"
    body = json.dumps({"settings": {"general.sentineltemplate": template, "crop.dimx": 12}})
    code, _, err = m.ctl("set", "--printer", QX, "--json", "-", stdin=body.encode("utf-8"))
    checks.check(code == 0, "set --json exits %d: %s" % (code, err.strip()))
    code, got, _ = m.ctl("get", "--printer", QX, "--json", "general.sentineltemplate", "crop.dimx")
    checks.check(code == 0 and json.loads(got)["settings"] ==
                 {"general.sentineltemplate": template, "crop.dimx": "12"},
                 "get --json after set --json: %r" % got)
    # The first set of an export makes the feature files the printer never
    # had; the second must change nothing.
    _, exported, _ = m.ctl("export", "--printer", QX, "--json")
    m.ctl("set", "--printer", QX, "--json", "-", stdin=exported.encode("utf-8"))
    _, again, _ = m.ctl("export", "--printer", QX, "--json")
    checks.check(again == exported, "set --json of export --json changed values")
    before = m.state()
    code, out, err = m.ctl("set", "--printer", QX, "--json", "-", stdin=exported.encode("utf-8"))
    checks.check(code == 0 and json.loads(out)["outcome"] == "unchanged",
                 "set --json of export --json: exit %d, %s" % (code, out[-200:]))
    checks.check(not differences(before, m.state()), "set --json of export --json wrote files")


def test_get_after_set(build, scratch, checks, key_step=1):
    """Every key (every key_step-th one, for the slow sanitizer build):
    what-if prints what set then prints and writes nothing; get after set
    gives the value set stored."""
    m = Machine(build, os.path.join(scratch, "get"))
    for key, value in pool(build)[::key_step]:
        line = json.dumps({"settings": {key: value}}).encode("utf-8")
        start = m.state()
        what_if = m.ctl("set", "--what-if", "--printer", QX, "--json", "-", stdin=line)
        checks.check(not differences(start, m.state()), "what-if of %s wrote" % key)
        code, out, err = m.ctl("set", "--printer", QX, "--json", "-", stdin=line)
        checks.check(what_if == (code, out, err), "what-if of %s=%s: %r, set: %r"
                     % (key, value, what_if[1][-300:], out[-300:]))
        checks.check(code == 0, "set %s=%s exits %d: %s" % (key, value, code, err.strip()))
        stored = json.loads(out)["keys"][0]["stored"] if code == 0 else None
        code, got, _ = m.ctl("get", "--printer", QX, key, "--json")
        checks.check(code == 0 and json.loads(got)["settings"].get(key) == stored,
                     "get %s after set: %s, set said %r" % (key, got.strip(), stored))


def test_get_sources(build, scratch, checks):
    """get --json says where each value came from: the printer's file, the
    install folder's default copy a run would seed it from, the built-in
    default, a device mode or the description file."""
    m = Machine(build, os.path.join(scratch, "sources"))
    default = m.emu("path", "C:\\Program Files\\" + cases.PRODUCT + "\\default\\save.ini").strip()
    os.makedirs(os.path.dirname(default))
    with open(default, "w", newline="\r\n") as f:
        f.write("[save]\nfilexistact=2\n")
    m.cfg(QX, "image.qfactor=50")
    os.remove(os.path.join(os.path.dirname(m.emu("path", printer_file_path(m, "image.ini")).strip()),
                           "save.ini"))
    keys = ["image.qfactor", "save.filexistact", "email.port", "printer.9.dmOrientation",
            "gpd.color"]
    code, out, err = m.ctl("get", "--printer", QX, "--json", *keys)
    got = json.loads(out) if code == 0 else {}
    checks.check(got.get("sources") == {
        "image.qfactor": "printer file", "save.filexistact": "install default",
        "email.port": "built-in default", "printer.9.dmOrientation": "device mode",
        "gpd.color": "description file"}, "get --json sources: %s %s" % (out, err))
    checks.check(got.get("settings", {}).get("save.filexistact") == "2",
                 "the install default's value: %s" % out)


def printer_file_path(m, name):
    return "C:\\users\\%s\\AppData\\Roaming\\%s\\Qx Fax\\%s" % (cases_user(m.root), cases.PRODUCT,
                                                                    name)


def test_reads_write_nothing(build, scratch, checks):
    m = Machine(build, os.path.join(scratch, "reads"))
    for configured in (False, True):
        if configured:
            m.cfg(QX, "image.qfactor=50")
        before = m.state()
        for args in (["printers"], ["keys"], ["get", "--printer", QX, "image.qfactor"],
                     ["get", "--printer", QX, "--all"], ["export", "--printer", QX],
                     ["export", "--all-printers", "--json"]):
            code, _, err = m.ctl(*args)
            checks.check(code == 0, "%s exits %d: %s" % (args, code, err.strip()))
        checks.check(not differences(before, m.state()),
                     "reads wrote on a printer %s" % ("configured" if configured else "never configured"))


BAD_FILES = [
    (b"image.qfactor\n", "line 1", "no '='"),
    (b"=5\n", "line 1", "no key"),
    (b"image.qfactor=5\nno.such.key=1\n", "line 2", "matches no setting"),
    (b"general.opacity=5\ngeneral.stsdlgtransparency=6\n", "line 2", "earlier line"),
    (b"image.qfactor=\xff\n", "line 1", "not UTF-8"),
    (b"image.qfactor=5\x00\n", "line 1", "NUL"),
    (b"image.qfactor=" + b"1" * 40000 + b"\n", "line 1", "longer than 32767"),
    (b"app.name=" + b"x" * 300 + b"\n", "line 1", "longer than 259"),
    (b"image.qfactor=5\r\ngeneral.opacity=6\n", "line 2", "line end"),
    (b"", None, "no assignment"),
    (b"# only\n; comments\n\n", None, "no assignment"),
    ("image.qfactor=5\n".encode("utf-16-le"), "line 1", None),
    (b"image.qfactor=5\n" * (17 << 16), None, "larger than 16 MiB"),
]


def test_bad_files(build, scratch, checks):
    m = Machine(build, os.path.join(scratch, "bad"))
    before = m.state()
    for data, line, words in BAD_FILES:
        path = os.path.join(scratch, "bad.txt")
        with open(path, "wb") as f:
            f.write(data)
        code, out, err = m.ctl("set", "--printer", QX, path)
        label = repr(data[:30])
        checks.check(code == 2, "bad file %s exits %d" % (label, code))
        checks.check(line is None or line in err, "bad file %s names no %s: %s" % (label, line, err))
        checks.check(words is None or words in err, "bad file %s: %s" % (label, err.strip()))
        checks.check(out == "", "bad file %s printed %s" % (label, out[:80]))
    checks.check(not differences(before, m.state()), "bad files wrote something")


def test_exit_codes(build, scratch, checks):
    m = Machine(build, os.path.join(scratch, "exits"))
    path = write_file(scratch, ["image.qfactor=50"])
    expected = [
        (["get", "image.qfactor"], 3),                       # none remembered yet
        (["get", "--printer", PLAIN, "image.qfactor"], 3),   # not the product's
        (["get", "--printer", "No Such", "image.qfactor"], 3),
        (["set", "--printer", PLAIN, path], 3),
        (["frobnicate"], 2), (["get", "--printer", QX], 2), (["get", "--printer", QX, "no.key"], 2),
        (["get", "--printer", QX, "copy.ini"], 2), (["set", "--printer", QX], 2),
        (["export", "--bogus"], 2), (["set", "--printer", QX, os.path.join(scratch, "none.txt")], 2),
        (["set", "--printer", QX, path], 0), (["get", "--printer", QX, "image.qfactor"], 0),
    ]
    for args, code in expected:
        got, _, err = m.ctl(*args)
        checks.check(got == code, "%s exits %d, not %d: %s" % (args, got, code, err.strip()))
    m.cfg(QX, "image.qfactor=60")  # remembers the printer
    got, out, _ = m.ctl("get", "image.qfactor")
    checks.check(got == 0 and out == "image.qfactor=60\n", "the remembered printer: %r" % out)
    got, out, _ = m.ctl("printers")
    checks.check(got == 0 and out == QX + "\t(remembered)\n", "printers: %r" % out)
    got, out, _ = m.ctl("set", "--printer", QX, "-", stdin=b"image.qfactor=70\n")
    checks.check(got == 0 and "stored 70" in out, "standard input: %r" % out)
    # The run report, as ovrixcfg writes it, for the whole file.
    report = os.path.join(m.root, "drive_c", "report.json")
    m.env["OVRIXCFG_REPORT"] = "C:\\report.json"
    got, _, _ = m.ctl("set", "--printer", QX, "-", stdin=b"image.qfactor=71\ncrop.dimx=9\n")
    got_again, _, _ = m.ctl("set", "--printer", QX, "-", stdin=b"image.qfactor=71\n")
    del m.env["OVRIXCFG_REPORT"]
    with open(report, encoding="utf-8") as f:
        text = f.read()
    checks.check(got == 0 and got_again == 0 and '"printer": "Qx Fax"' in text
                 and '"outcome": "unchanged"' in text and '"lock": "held"' in text,
                 "the report of a set that changed nothing: %s" % text)


def test_held_file(build, scratch, checks):
    m = Machine(build, os.path.join(scratch, "held"))
    m.cfg(QX, "image.qfactor=50")
    winpath = "C:\\users\\%s\\AppData\\Roaming\\qxpfaxprinter50\\Qx Fax\\image.ini" % \
        cases_user(m.root)
    holder = subprocess.Popen([os.path.join(build, "ovrixemu"), "hold", winpath, "--share", "read"],
                              env=m.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    holder.stdout.readline()  # "held"
    path = write_file(scratch, ["image.qfactor=77", "general.opacity=35"])
    what_if = m.ctl("set", "--what-if", "--printer", QX, path)
    code, out, err = m.ctl("set", "--printer", QX, path)
    holder.stdin.close()
    holder.wait()
    checks.check(code == 1, "a held file: set exits %d" % code)
    checks.check("image.ini" in err, "a held file is not named: %r" % err)
    checks.check(what_if == (code, out, err), "what-if of a held file: %r, set: %r"
                 % (what_if, (code, out, err)))
    got, value, _ = m.ctl("get", "--printer", QX, "general.opacity", "image.qfactor")
    checks.check(value == "general.opacity=35\nimage.qfactor=50\n",
                 "the other line was not applied, or the held one was: %r" % value)


def test_copy_example(build, scratch, checks):
    """examples/copy-printer-settings.sh copies every value to another printer."""
    m = Machine(build, os.path.join(scratch, "copy"))
    m.emu("add-printer", "Qx Copy", "--driver-data", os.path.join(FIXTURES, "qxfax.gpd"),
          "--driver", "Qx Fax Test Driver")
    for line in ("image.qfactor=33", "email.port=587", "watermark.watermark_2.angle=30",
                 "printer.9.dmOrientation=2", "general.stsdlgtransparency=55"):
        m.cfg(QX, line)
    script = os.path.join(os.path.dirname(TESTS), "examples", "copy-printer-settings.sh")
    done = subprocess.run(["bash", script, QX, "Qx Copy", os.path.join(build, "ovrixctl")],
                          env=m.env, capture_output=True)
    checks.check(done.returncode == 0, "the copy example exits %d: %s"
                 % (done.returncode, done.stderr.decode()[-300:]))
    _, source, _ = m.ctl("export", "--printer", QX)
    _, copy, _ = m.ctl("export", "--printer", "Qx Copy")
    checks.check(source.splitlines()[1:] == copy.splitlines()[1:],
                 "the copy differs from its source in %s" % sorted(
                     set(copy.splitlines()[1:]) ^ set(source.splitlines()[1:]))[:6])


def cases_user(root):
    users = os.path.join(root, "drive_c", "users")
    for name in sorted(os.listdir(users)):
        if os.path.isdir(os.path.join(users, name, "AppData")):
            return name
    raise RuntimeError("no user profile")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--files", type=int, default=40, help="random files of the set test")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--key-step", type=int, default=1,
                        help="run the per-key checks on every N-th key (1: all)")
    parser.add_argument("--backend", choices=("linux", "wine"), default="linux")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    checks = Checks()
    scratch = tempfile.mkdtemp(prefix="ctl-e2e-")
    if args.backend == "wine":
        try:
            test_set_equals_runs_wine(build, scratch, args.files, args.seed, checks)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        print("%d checks, %d failed" % (checks.count, len(checks.failed)))
        return 1 if checks.failed else 0
    try:
        test_exit_codes(build, scratch, checks)
        test_bad_files(build, scratch, checks)
        test_reads_write_nothing(build, scratch, checks)
        test_held_file(build, scratch, checks)
        test_get_after_set(build, scratch, checks, args.key_step)
        test_get_sources(build, scratch, checks)
        test_copy_example(build, scratch, checks)
        test_json_round_trip(build, scratch, checks)
        test_stretch_cases(build, scratch, checks)
        test_set_equals_runs(build, scratch, args.files, args.seed, checks)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d checks, %d failed" % (checks.count, len(checks.failed)))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
