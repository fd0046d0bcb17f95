#!/usr/bin/env python3
"""Byte parity of the files ovrixcfg writes on Linux and on Windows (Wine).

    parity.py --linux-build build/linux --windows-build build/windows

Runs each sequence below, the same commands in the same order, once on a
fresh emulated machine with the Linux build and once in a Wine prefix with
the Windows build (the backends of run_e2e.py), then compares the exit codes
and every file of the product's per-user data folder (the memory file and
the printer folder) byte for byte.

Wine's profile writer parses the whole file and writes its copy back on
every change (blank lines and the blanks around '=' go, every line ends in
CR LF), while Windows, and so the emulated machine, edits the file in
place. For the files a sequence names in "layout", the bytes may differ for
that reason alone: those files are compared entry by entry (sections, keys,
values and comment lines, in order, and the encoding) and the difference is
reported as a known platform difference; every other file must match byte
for byte. One line per sequence, then "N passed, N failed".
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cases as table  # noqa: E402
import run_e2e as e2e  # noqa: E402

QX = table.QX
PRODUCT_DATA = "%APPDATA%\\" + table.PRODUCT
REWRITE = ("Wine's profile writer re-serialises the whole file on every change (blank lines and blanks "
           "around '=' dropped); Windows and the emulated machine change only the edited line")

# A hand-written image.ini with what a rewrite by Wine would change: blank
# lines, blanks around '=', comments, a key the writers do not know.
MESSY_IMAGE_INI = ("\ufeff; written by hand\r\n\r\n[image]\r\nfileformat = 1\r\n  qfactor=75\r\n"
                   "interleaved=1\r\n\r\n; fax options\r\n[tiff-fax]\r\nfaxmode=0\r\n\r\n"
                   ).encode("utf-16-le")
# A hand-written general.ini whose lines a rewrite keeps as they are.
TIDY_GENERAL_INI = ("; written by hand\r\n[general]\r\n; status dialog\r\nopacity=60\r\n"
                    "deletefiles=0\r\n[extra]\r\nnote=kept\r\n").encode("cp1252")
ANSI_DEFAULT_SAVE_INI = ("[save]\r\nfolder=D:\\Ablage f\u00fcr Faxe\\\r\nfilename=fax\r\n").encode("cp1252")
UTF16_DEFAULT_TEXT_INI = "\ufeff[text]\r\nfile=D:\\Text\\\r\nencoding=1\r\n".encode("utf-16-le")
DEFAULT_FOLDER = "%PROGRAMFILES%\\" + table.PRODUCT + "\\default\\"
UTF8_EMAIL_BODY = "\ufeffSehr geehrte Damen und Herren,\r\nanbei das Fax. \u20ac".encode("utf-8")
FOREIGN_EMAIL_INI = ("\ufeff[email]\r\nbcc=hidden@example.com\r\nmethod=7\r\nport=465\r\n"
                     "password=hand written\r\n[other]\r\nkey=value\r\n").encode("utf-16-le")

SEQUENCES = [
    {"name": "first save on a printer without files, then keys of other files",
     "prep": [],
     "runs": [[QX, "save.folder=D:\\Faxes\\"], [QX, "image.qfactor=90"],
              [QX, "event.startdoc=C:\\Tools\\start.exe"], [QX, "message.msgtype=2"],
              [QX, "general.hideui=save,image"], ["-show"]]},
    {"name": "several keys in a row on a printer whose files are in place",
     "prep": table.prep_settings(),
     "runs": [[QX, "image.fileformat=5"], [QX, "image.imagecolor=3"], [QX, "scaling.horizontal=2.5"],
              [QX, "scaling.vertical=12.25"], [QX, "text.file=D:\\Text\\"],
              [QX, "save.filenameindex=-5"], [QX, "general.stsdialogpos=" + table.STSDIALOGPOS],
              [QX, "general.sentineltemplate=" + table.TEMPLATE], [QX, "landscape.angle=270"],
              [QX, "app.name=C:\\Tools\\post it.exe"], [QX, "save.folder=E:\\B\u00fcro"],
              [QX, "copy.ini=1"], [QX, "rotate.angle=45"]]},
    {"name": "files seeded from the default folder keep their encoding",
     "prep": [("file", DEFAULT_FOLDER + "save.ini", ANSI_DEFAULT_SAVE_INI),
              ("file", DEFAULT_FOLDER + "text.ini", UTF16_DEFAULT_TEXT_INI)],
     "runs": [[QX, "save.basefilename=Fax [%Date]"], [QX, "save.folder=E:\\B\u00fcro"],
              [QX, "text.encoding=2"]]},
    {"name": "hand-written files with comments and blank lines",
     "prep": [("file", table.in_printer("image.ini"), MESSY_IMAGE_INI),
              ("file", table.in_printer("general.ini"), TIDY_GENERAL_INI)],
     # The first run sets save.folder: its default names the user, whose name
     # differs between the machines.
     "runs": [[QX, "save.folder=D:\\Faxes\\"], [QX, "image.qfactor=90"], [QX, "general.opacity=50"],
              [QX, "tiff.fileformat=3"]],
     "layout": {"image.ini": REWRITE}},
    {"name": "e-mail keys on a printer without email.ini, its UTF-8 message file handed on",
     "prep": table.prep_settings() + [("file", table.in_printer("emailbody.txt"), UTF8_EMAIL_BODY)],
     "runs": [[QX, "email.port=587"], [QX, "email.password=S3cret pass"],
              [QX, "email.to=a@x.org; b@y.org"], [QX, "email.maxsize=99"], [QX, "email.method=7"],
              [QX, "email.subject=Fax [%DocName]"], [QX, "email.password=" + "q" * 94]]},
    {"name": "e-mail keys on an email.ini with keys of other programs, then a new message",
     "prep": table.prep_settings() + [("file", table.in_printer("email.ini"), FOREIGN_EMAIL_INI)],
     "runs": [[QX, "email.servername=smtp.example.com"], [QX, "email.body=Hello"],
              [QX, "email.enable=1"], [QX, "email.body="]]},
]

# The watermark keys (watermark_cases.py).
from watermark_cases import PARITY_SEQUENCES as WATERMARK_SEQUENCES  # noqa: E402
SEQUENCES += WATERMARK_SEQUENCES


def as_row(sequence):
    """The sequence in the shape of a case of cases.py, for the backends."""
    return {"name": sequence["name"], "args": [], "exit": 0, "prep": sequence["prep"],
            "files": {PRODUCT_DATA: table.FOLDER}, "product": table.PRODUCT, "only": {}}


def run_sequence(backend, sequence):
    """Exit codes of the runs and {relative path: bytes} of the data folder."""
    backend.prepare(as_row(sequence))
    codes = [backend.run_tool(args)[0] for args in sequence["runs"]]
    top = backend.host(PRODUCT_DATA)
    files = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            files[os.path.relpath(path, top).replace(os.sep, "\\")] = e2e.read_bytes(path)
    backend.finish_case()
    return codes, files


def decode(data):
    if data.startswith(b"\xff\xfe"):
        return "utf-16-le BOM", data[2:].decode("utf-16-le", "replace")
    return "ANSI", data.decode("cp1252", "replace")


def entries(data):
    """What a profile reader sees in a file: its encoding, then its sections,
    keys, values and comment lines in order (blank lines and blanks around
    '=' and at the line ends left out)."""
    encoding, text = decode(data)
    out = [encoding]
    for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        line = line.strip(" \t\x1a")
        if not line:
            continue
        if line.startswith("[") and "]" in line:
            out.append(("section", line[1:line.rindex("]")].strip()))
        elif "=" in line and not line.startswith(";"):
            key, value = line.split("=", 1)
            out.append(("key", key.strip(), value.strip()))
        else:
            out.append(("line", line))
    return out


def file_name(rel):
    return rel.split("\\")[-1]


def compare(sequence, linux, wine):
    """(failures, notes) of one sequence."""
    failures, notes = [], []
    (codes_l, files_l), (codes_w, files_w) = linux, wine
    if codes_l != codes_w:
        failures.append("exit codes differ: linux %s, wine %s" % (codes_l, codes_w))
    layout = sequence.get("layout", {})
    for rel in sorted(set(files_l) | set(files_w)):
        a, b = files_l.get(rel), files_w.get(rel)
        if a is None or b is None:
            failures.append("%s only on %s" % (rel, "linux" if b is None else "wine"))
        elif a == b:
            continue
        elif file_name(rel) in layout:
            if entries(a) == entries(b):
                notes.append("%s: known platform difference: %s" % (rel, layout[file_name(rel)]))
            else:
                failures.append("%s holds other entries: linux %r, wine %r" % (rel, entries(a), entries(b)))
        else:
            failures.append("%s differs: linux %s, wine %s" % (rel, e2e.show_bytes(a, 200),
                                                              e2e.show_bytes(b, 200)))
    for name in layout:
        same = [rel for rel in files_l if file_name(rel) == name and files_l[rel] == files_w.get(rel)]
        if same:
            notes.append("%s did not differ this time" % same[0])
    if not files_l:
        failures.append("no files were written (sequence error)")
    return failures, notes


def backend_for(kind, build):
    exe = ".exe" if kind == "wine" else ""
    tool, emu = (os.path.abspath(os.path.join(build, name + exe)) for name in ("ovrixcfg", "ovrixemu"))
    for path in (tool, emu):
        if not os.path.isfile(path):
            sys.exit("parity.py: missing " + path)
    if kind == "linux":
        return e2e.LinuxBackend(tool, emu)
    rows = table.CASES + [as_row(s) for s in SEQUENCES]
    return e2e.WineBackend(tool, emu, os.path.abspath(os.path.join(build, "e2e-wineprefix")), rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--linux-build", required=True, help="native build holding ovrixcfg, ovrixemu")
    parser.add_argument("--windows-build", required=True, help="cross build holding the .exe files")
    parser.add_argument("-k", dest="pattern", help="run only sequences whose name contains this")
    args = parser.parse_args()

    linux = backend_for("linux", args.linux_build)
    wine = backend_for("wine", args.windows_build)
    passed = failed = 0
    try:
        wine.start()
        for sequence in SEQUENCES:
            if args.pattern and args.pattern not in sequence["name"]:
                continue
            try:
                failures, notes = compare(sequence, run_sequence(linux, sequence),
                                          run_sequence(wine, sequence))
            except (e2e.SetupError, subprocess.TimeoutExpired, OSError) as error:
                failures, notes = ["setup: %s" % error], []
            failed += bool(failures)
            passed += not failures
            print("%s %s%s" % ("FAIL" if failures else "ok  ", sequence["name"],
                               "".join("\n     " + text for text in failures + notes)))
            sys.stdout.flush()
    except e2e.SetupError as error:
        print("FAIL machine setup: %s" % error)
        failed += 1
    finally:
        linux.stop()
        wine.stop()
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
