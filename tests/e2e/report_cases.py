"""End-to-end cases of the run's own account: the log lines that
configure.ini's eventlog section switches on, and the JSON report written to
the file named by OVRIXCFG_REPORT.

The log file's lines start with the local time ("9:05:03---"), which the
checks here skip. Paths in the expected lines and report entries may hold
"*" for any text, as the user's profile folder differs between backends.

Import this module through cases.py (which appends REPORT_CASES to CASES).
"""

import json
import re

from cases import (ABSENT, MEMORY, PLAIN, PRODUCT, QX, QX_DESCRIPTION, SETTINGS_FILES, UNCHANGED,
                   case, in_printer, key_case, prep_settings, remember)
from device_redirect_cases import B, DM_ORIENTATION, STANDARD_USER, base_prep
from key_cases import row_line
from device_redirect_cases import changed as changed_devmode

INSTALL = "%PROGRAMFILES%\\" + PRODUCT
CONFIGURE = INSTALL + "\\configure.ini"
LOG = INSTALL + "\\ovrixcfg.log"
REPORT = INSTALL + "\\report.json"
# The variable's value: a Windows path, the same on both backends.
REPORT_ENV = {"OVRIXCFG_REPORT": "C:\\Program Files\\" + PRODUCT + "\\report.json"}
# The report's folder must exist: the tool makes none for it.
REPORT_FOLDER = ("folder", INSTALL)
LOG_ON = ("file", CONFIGURE, ("[eventlog]\r\nlogfile=C:\\Program Files\\" + PRODUCT +
                              "\\ovrixcfg.log\r\nui=1\r\n").encode("ascii"))
LOG_OFF = ("file", CONFIGURE, b"[eventlog]\r\nlogfile=C:\\Program Files\\" + PRODUCT.encode() +
           b"\\ovrixcfg.log\r\nui=0\r\n")
TIME = re.compile(r"^\d{1,2}:\d\d:\d\d---")
SETTINGS = ["save.ini", "image.ini", "general.ini", "app.ini", "text.ini", "docuname.ini",
            "advimage.ini", "paper.ini"]


def pattern(text):
    return re.compile("^" + ".*".join(re.escape(part) for part in text.split("*")) + "$")


def matches_all(patterns, texts):
    if len(patterns) != len(texts):
        return False
    return all(pattern(p).match(t) for p, t in zip(patterns, texts))


def log_lines(*expected):
    """The log file: UTF-16LE with byte-order mark, one time-stamped line per
    entry, the entries ("ovrixcfg: " and a text) matching the patterns in order."""
    expected = ["ovrixcfg: " + text for text in expected]

    def check(data):
        if data is None:
            return ["no log file"]
        if not data.startswith(b"\xff\xfe"):
            return ["no UTF-16LE byte-order mark"]
        lines = data[2:].decode("utf-16-le").split("\r\n")
        if lines[-1] != "":
            return ["last line without CR LF"]
        texts = []
        for line in lines[:-1]:
            if not TIME.match(line):
                return ["line without time: %r" % line]
            texts.append(TIME.sub("", line))
        if matches_all(expected, texts):
            return []
        return ["log lines\n    " + "\n    ".join(texts) + "\n  expected\n    " +
                "\n    ".join(expected)]
    return check


MEMBERS = {"printer", "key", "outcome", "reason", "asked", "stored", "lock", "changed",
           "failures"}


def report(printer, key, outcome, changed=(), failures=(), lock="held", **texts):
    """The report file: one JSON object in UTF-8, the lists matching the
    patterns in order, how the run stood with the run lock, and texts
    (asked, stored, reason) as given."""
    def check(data):
        if data is None:
            return ["no report file"]
        try:
            got = json.loads(data.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as error:
            return ["not a JSON object in UTF-8: %s" % error]
        want = dict({"printer": printer, "key": key, "outcome": outcome, "lock": lock}, **texts)
        failures_found = [] if set(got) == MEMBERS else ["members %s" % sorted(got)]
        failures_found += ["%s is %r, expected %r" % (k, got.get(k), v)
                           for k, v in want.items() if got.get(k) != v]
        for name, patterns in (("changed", changed), ("failures", failures)):
            if not matches_all(list(patterns), got.get(name, [])):
                failures_found.append("%s is %r, expected %r" % (name, got.get(name), list(patterns)))
        return failures_found
    return check


def left_alone(names, reason="it holds these settings already"):
    return ["left *\\" + PRODUCT + "\\Qx Fax\\%s alone: %s" % (name, reason) for name in names]


SAVED_ALONE = left_alone(SETTINGS)


def repeat_case(name, assignment, between, files):
    """The assignment run once, then the runs between, then the assignment
    again: that run changes none of the files and reports "unchanged"."""
    runs = [("run", [QX, step]) for step in [assignment] + list(between)]
    return case(name, [QX, assignment], 0, remembered=QX, env=REPORT_ENV,
                prep=prep_settings() + [REPORT_FOLDER] + runs,
                files=dict({in_printer(f): UNCHANGED for f in files},
                           **{REPORT: report(QX, assignment.split("=")[0], "unchanged")}))
ORIENTATION_SETTLED = "left *\\Qx Fax\\orientation.ini alone: it holds these contents already"
ASKED_QX = ["printer asked for: \"Qx Fax\"", "printer used: \"Qx Fax\", the one asked for"]

# ---- a call that fails is a failure, never "unchanged" -----------------------
HOLD_WRITING = "read"   # the holder writes and lets others only read
READ_ONLY_UNDER_WINE = ("Wine keeps the read-only attribute as Unix permissions, which the root "
                        "user the Wine runs use ignores")
EMAIL_INI = ("email.ini", "\ufeff[email]\r\nport=25\r\nservername=user.example\r\n")
WATERMARK_INI = ("watermark.ini", "\ufeff[watermark]\r\nenable=0\r\n[watermark_1]\r\nangle=5\r\n")
REDIRECTION_INI = ("printerredirection.ini", "\ufeff[printerredirection]\r\nenable=0\r\n")
EVENT_INI = ("event.ini", "\ufeff[event]\r\nenable=0\r\n")


def failed_case(name, key_value, file, held=None, extra_prep=(), **fields):
    """A run whose write of the file (written before the run) fails: the
    file keeps its bytes, the report says failed and names the call."""
    file_name, text = file
    path = in_printer(file_name)
    key = key_value.split("=", 1)[0]
    call = "reading" if held == "none" else "WritePrivateProfileString"
    error = fields.pop("error", 32)
    hold = [] if held is None else [(path, held, held != "none")]
    return key_case("report: " + name, [QX, key_value], {}, env=REPORT_ENV, held=hold,
                    extra_prep=[REPORT_FOLDER, ("file", path, text.encode("utf-16-le"))] +
                    list(extra_prep),
                    extra_files={path: UNCHANGED, REPORT: report(
                        QX, key, "failed",
                        failures=["%s *\\Qx Fax\\%s failed, error %d" % (call, file_name, error)])},
                    **fields)


FAILED_CASES = [
    key_case("report: image.ini held open for writing by another program: failed",
             [QX, "image.qfactor=50"], {}, env=REPORT_ENV, extra_prep=[REPORT_FOLDER],
             held=[(in_printer("image.ini"), HOLD_WRITING, True)],
             extra_files={REPORT: report(QX, "image.qfactor", "failed", failures=[
                 "WritePrivateProfileString *\\Qx Fax\\image.ini failed, error 32"])}),
    key_case("report: image.ini held sharing nothing cannot be read: failed",
             [QX, "image.qfactor=50"], {}, env=REPORT_ENV, extra_prep=[REPORT_FOLDER],
             held=[in_printer("image.ini")],
             extra_files={REPORT: report(QX, "image.qfactor", "failed", failures=[
                 "reading *\\Qx Fax\\image.ini failed, error 32"])}),
    key_case("log: a held image.ini is named as failed, never as holding its contents",
             [QX, "image.qfactor=50"], {}, extra_prep=[LOG_ON],
             held=[(in_printer("image.ini"), HOLD_WRITING, True)],
             extra_files={CONFIGURE: UNCHANGED, LOG: log_lines(
                 *ASKED_QX, row_line("image.qfactor"), SAVED_ALONE[0],
                 "WritePrivateProfileString *\\Qx Fax\\image.ini failed, error 32",
                 *[line for line in SAVED_ALONE[1:] if "Fax\\image.ini" not in line],
                 "left *\\Qx Fax\\image.ini alone: its write failed", ORIENTATION_SETTLED)}),
    failed_case("email.ini held for writing", "email.port=587", EMAIL_INI, HOLD_WRITING),
    failed_case("email.ini held sharing nothing", "email.port=587", EMAIL_INI, "none"),
    failed_case("watermark.ini held for writing", "watermark.watermark_1.angle=30", WATERMARK_INI,
                HOLD_WRITING),
    failed_case("watermark.ini held sharing nothing", "watermark.watermark_1.angle=30",
                WATERMARK_INI, "none"),
    failed_case("watermark.enable with watermark.ini held", "watermark.enable=1", WATERMARK_INI,
                HOLD_WRITING),
    failed_case("printerredirection.enable with its file held", "printerredirection.enable=1",
                REDIRECTION_INI, HOLD_WRITING),
    case("report: a printer name Windows forbids in a folder name: failed, with error 123",
         ["Fax <Office>", "image.qfactor=50"], 0, env=REPORT_ENV,
         prep=[("printer", "Fax <Office>", "qxfax.gpd", {}), REPORT_FOLDER],
         remembered="Fax <Office>", files={REPORT: report(
             "Fax <Office>", "image.qfactor", "failed",
             failures=["making the folder for save.ini of \"Fax <Office>\" failed, error 123"])}),
    key_case("report: a description file that may not be replaced (read-only): failed",
             [QX, "gpd.color=mono"], {}, extra_prep=[REPORT_FOLDER, ("readonly", QX_DESCRIPTION)],
             env=REPORT_ENV, only={"linux": READ_ONLY_UNDER_WINE},
             extra_files={QX_DESCRIPTION: UNCHANGED, REPORT: report(
                 QX, "gpd.color", "failed", stored="",
                 failures=["ReplaceFile *\\qxfax.gpd failed, error 5"])}),
    failed_case("a read-only event.ini", "event.enable=1", EVENT_INI, None, error=5,
                extra_prep=[("readonly", in_printer("event.ini"))],
                only={"linux": READ_ONLY_UNDER_WINE}),
]

# ---- every value named as stored, and every refusal reported -----------------
def written(data):
    """An expectation: the file is there (its keys are checked elsewhere)."""
    return [] if data is not None else ["not written"]



def stored_case(key_value, stored, changed, **fields):
    """changed: the settings files' new keys; none: the files hold the
    stored value already, and the run is unchanged."""
    key, asked = key_value.split("=", 1)
    outcome, files = ("changed", ["*"]) if changed else ("unchanged", [])
    return key_case("report: %s is stored as %s" % (key_value, stored), [QX, key_value], changed,
                    env=REPORT_ENV, extra_prep=[REPORT_FOLDER],
                    extra_files={REPORT: report(QX, key, outcome, changed=files, asked=asked,
                                                stored=stored)}, **fields)


STORED_CASES = [
    stored_case("image.fileformat=7", "1", {}),
    stored_case("image.fileformat=TIFF", "0", {"image.ini": {("image", "fileformat"): "0"}}),
    stored_case("image.qfactor=12abc", "12", {"image.ini": {("image", "qfactor"): "12"}}),
    stored_case("scaling.horizontal=1,5", "1.0000", {}),
    key_case("report: email.port=abc is stored as 25, as the next load reads it",
             [QX, "email.port=abc"], {}, env=REPORT_ENV, extra_prep=[REPORT_FOLDER],
             extra_files={in_printer("email.ini"): written, REPORT: report(
                 QX, "email.port", "changed", changed=["*\\Qx Fax\\email.ini"], asked="abc",
                 stored="25")}),
    key_case("report: email.ssl=yes is stored as 0", [QX, "email.ssl=yes"], {}, env=REPORT_ENV,
             extra_prep=[REPORT_FOLDER],
             extra_files={in_printer("email.ini"): written, REPORT: report(
                 QX, "email.ssl", "changed", changed=["*\\Qx Fax\\email.ini"], asked="yes",
                 stored="0")}),
    key_case("report: a password over 93 characters is refused, and never shown",
             [QX, "email.password=" + "p" * 94], {}, env=REPORT_ENV, extra_prep=[REPORT_FOLDER],
             extra_files={REPORT: report(
                 QX, "email.password", "refused", asked="(94 characters)", stored="",
                 reason="a password of more than 93 characters cannot be stored")}),
    key_case("report: a device-mode value out of range is refused",
             [QX, "printer.9.dmOrientation=7"], {}, env=REPORT_ENV,
             extra_prep=base_prep() + [REPORT_FOLDER], devmodes={(QX, 9): B},
             extra_files={REPORT: report(QX, "printer.9.dmOrientation", "refused", asked="7",
                                         stored="", reason="the device mode cannot hold it")}),
]

REPORT_CASES = [
    key_case("log: a value the record cannot hold is reported as asked and stored",
             [QX, "general.opacity=300"], {"general.ini": {("general", "opacity"): "44"}},
             extra_prep=[LOG_ON],
             extra_files={CONFIGURE: UNCHANGED, LOG: log_lines(
                 *ASKED_QX,
                 row_line("general.opacity"),
                 *[line for line in SAVED_ALONE if "general.ini" not in line],
                 "asked 300, stored 44",
                 ORIENTATION_SETTLED, "wrote *\\Qx Fax\\general.ini")}),
    key_case("log switched off in configure.ini: no line, no log file",
             [QX, "general.opacity=30"], {"general.ini": {("general", "opacity"): "30"}},
             extra_prep=[LOG_OFF], extra_files={CONFIGURE: UNCHANGED, LOG: ABSENT}),
    key_case("log: a key that matches no setting, the remembered printer used",
             [PLAIN, "image.qfactors=90"], {}, extra_prep=[remember(QX), LOG_ON],
             extra_files={CONFIGURE: UNCHANGED, LOG: log_lines(
                 "printer asked for: \"Plain Printer\"",
                 "asked printer \"Plain Printer\" is not the product's: its driver data file is "
                 "*\\plain.gpd",
                 "printer used: \"Qx Fax\", the remembered one",
                 "key \"image.qfactors\" matches no setting")}),
    case("log: neither printer is the product's", [PLAIN, "image.qfactor=90"], 1,
         prep=[LOG_ON], files={CONFIGURE: UNCHANGED, MEMORY: ABSENT, LOG: log_lines(
             "printer asked for: \"Plain Printer\"",
             "asked printer \"Plain Printer\" is not the product's: its driver data file is "
             "*\\plain.gpd",
             "remembered printer \"\" is not the product's: its driver cannot be read",
             "no printer used: nothing done")}),
    key_case("log: a read-only settings file is left alone, its refused write named",
             [QX, "image.qfactor=90"],
             {}, extra_prep=[("file", in_printer("readonly.ini"), b""),
                             ("readonly", in_printer("image.ini")), LOG_ON],
             only={"linux": "Wine keeps the read-only attribute as Unix permissions, which the "
                            "root user the Wine runs use ignores: the save writes image.ini"},
             extra_files={CONFIGURE: UNCHANGED, LOG: log_lines(
                 *ASKED_QX, row_line("image.qfactor"), SAVED_ALONE[0],
                 "WritePrivateProfileString *\\Qx Fax\\image.ini failed, error 5",
                 *[line for line in SAVED_ALONE[1:] if "Fax\\image.ini" not in line],
                 "left *\\Qx Fax\\image.ini alone: it is read-only", ORIENTATION_SETTLED)}),
    key_case("report: changed, with the files whose bytes changed", [QX, "image.qfactor=90"],
             {"image.ini": {("image", "qfactor"): "90"}}, env=REPORT_ENV,
             extra_prep=[REPORT_FOLDER],
             extra_files={REPORT: report(QX, "image.qfactor", "changed",
                                         changed=["*\\Qx Fax\\image.ini"], asked="90",
                                         stored="90")}),
    key_case("report: unchanged when the files hold the value already", [QX, "image.qfactor=75"],
             {}, env=REPORT_ENV, extra_prep=[REPORT_FOLDER],
             extra_files={REPORT: report(QX, "image.qfactor", "unchanged")}),
    key_case("report: no such setting", [QX, "image.qfactors=75"], {}, env=REPORT_ENV,
             extra_prep=[REPORT_FOLDER],
             extra_files={REPORT: report(QX, "image.qfactors", "no such setting")}),
    case("report: no product printer, exit code 1", [PLAIN, "image.qfactor=90"], 1,
         env=REPORT_ENV, prep=[REPORT_FOLDER], files={MEMORY: ABSENT,
                                REPORT: report("", "image.qfactor", "no product printer")}),
    key_case("report: the old report is replaced whole", [QX, "image.qfactor=75"], {},
             env=REPORT_ENV, extra_prep=[("file", REPORT, b"{\"outcome\": \"changed\", " +
                                          b"\"padding\": \"" + b"x" * 4000 + b"\"}\n")],
             extra_files={REPORT: report(QX, "image.qfactor", "unchanged")}),
    key_case("report: a device mode counts as changed", [QX, "printer.9.dmOrientation=2"], {},
             env=REPORT_ENV, extra_prep=base_prep() + [REPORT_FOLDER],
             devmodes={(QX, 9): changed_devmode(DM_ORIENTATION, dmOrientation=2)},
             extra_files={REPORT: report(QX, "printer.9.dmOrientation", "changed",
                                         changed=["device mode (level 9) of \"Qx Fax\""],
                                         asked="2", stored="2")}),
    key_case("report: a spooler call that fails is listed with its error code",
             [QX, "printer.8.dmOrientation=2"], {}, extra_prep=base_prep() + [REPORT_FOLDER],
             env=dict(REPORT_ENV, OVRIXEMU_STANDARD_USER="1"), only={"linux": STANDARD_USER},
             devmodes={(QX, 8): B},
             extra_files={REPORT: report(
                 QX, "printer.8.dmOrientation", "failed",
                 failures=["GetPrinter device mode (level 8) of \"Qx Fax\" failed, error 5"])}),

    # The same assignment again, after another key of the same file: a
    # deployment that runs its script again sees no change.
    repeat_case("report: save.folder again after another save key is unchanged",
                "save.folder=C:\\Faxes", ["save.basefilename=other"], SETTINGS_FILES),
    repeat_case("report: an e-mail key again on a printer that had no email.ini is unchanged",
                "email.subject=Fax", [], ["email.ini"]),
    repeat_case("report: an e-mail key again after another e-mail key is unchanged",
                "email.subject=Fax", ["email.cc=x@example.com"], ["email.ini"]),
    key_case("log: a spooler that answers late is waited for", [QX, "image.qfactor=90"],
             {"image.ini": {("image", "qfactor"): "90"}}, extra_prep=[LOG_ON],
             env={"OVRIXEMU_SPOOLER_DOWN": "1722:2"},
             only={"linux": "the failing spooler is the emulation's test switch"},
             extra_files={CONFIGURE: UNCHANGED, LOG: log_lines(
                 ASKED_QX[0],
                 "the print spooler does not answer (OpenPrinterW, error 1722): asking again "
                 "for up to 30000 ms",
                 "the print spooler answered after about 500 ms",
                 ASKED_QX[1], row_line("image.qfactor"),
                 *[line for line in SAVED_ALONE if "Fax\\image.ini" not in line],
                 "asked 90, stored 90", "wrote *\\Qx Fax\\image.ini", ORIENTATION_SETTLED)}),
    key_case("report: a run that could not have the run lock says so", [QX, "image.qfactor=75"],
             {}, env=dict(REPORT_ENV, OVRIXEMU_FAIL_MUTEXES="1"), extra_prep=[REPORT_FOLDER],
             only={"linux": "Wine grants every named mutex: the refusal is the emulation's "
                            "test switch"},
             extra_files={REPORT: report(QX, "image.qfactor", "unchanged",
                                         lock="unavailable (error 5)")}),
    case("report: -setdefault takes no lock", [QX, "-setdefault"], 0, env=REPORT_ENV,
         prep=[REPORT_FOLDER], files={MEMORY: ABSENT, REPORT: report("", "", "unchanged",
                                                                      lock="none")}),
] + FAILED_CASES + STORED_CASES
