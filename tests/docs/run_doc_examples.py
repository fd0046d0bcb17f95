#!/usr/bin/env python3
"""Runs every ovrixcfg example of the README and the key reference exactly as
written, on a fresh emulated machine per example block, and checks its effect.

An example is a line of an indented code block whose command is ovrixcfg
(`ovrixcfg ...`, `ovrixcfg.exe ...`, `build/linux/ovrixcfg ...`,
`start "" /wait ovrixcfg.exe ...`, or PowerShell's `Start-Process -FilePath
ovrixcfg.exe -ArgumentList '...'`). The text after the program is split into
arguments the way Windows splits a command line; in a block that starts with
`@echo off` (a batch file) `%%` stands for `%`, as cmd reads it. Other lines
(notes, other commands, file contents) are not run.

The lines of one block run in order on one machine that holds "Qx Fax" (the
product's printer) and "Office Laser" (an ordinary printer with a driver of
its own), so later lines see what earlier ones wrote. EFFECTS states, for
the argument text of each documented command as written, the exit code and
what the machine holds after it. A documented command without an entry, or
an entry that no document holds any more, fails the test.

Usage: run_doc_examples.py --tool build/linux/ovrixcfg --emu build/linux/ovrixemu
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DOCUMENTS = ["README.md", "docs/setting-keys.md", "docs/adding-a-key.md"]
FIXTURES = os.path.join(ROOT, "tests", "fixtures")
PRODUCT_PRINTER = "Qx Fax"


# ---- expected effects --------------------------------------------------------
# Each check is a tuple:
#   ("exit", code)                        exit code (0 when not given)
#   ("ini", file, section, key, text)     the printer folder's file holds it
#   ("absent", file)                      the printer folder lacks the file
#   ("text", file, text)                  the whole file is UTF-16LE with BOM and this text
#   ("devmode", level, member, value)     as `ovrixemu devmode` prints it
#   ("gpd", feature, default, options)    the description file's feature offers
#                                         exactly these options (resolutions as
#                                         XxY, None: not checked) with that default

def ini(file, section, key, text):
    return ("ini", file, section, key, text)


def watermark(key, text):
    return ini("watermark.ini", "watermark_1", key, text)


def email(key, text):
    return ini("email.ini", "email", key, text)


def redirection(section, key, text):
    return ini("printerredirection.ini", section, key, text)


PASSWORD = "********UwExA2cFdAdtCX4LLA1+D3ERYRNnFQ=="

EFFECTS = {
    # watermarks
    '"Qx Fax" watermark.watermark_1.type=0': [watermark("type", "0")],
    '"Qx Fax" watermark.watermark_1.watermark=CONFIDENTIAL': [watermark("watermark", "CONFIDENTIAL")],
    '"Qx Fax" watermark.watermark_1.font=Arial': [watermark("font", "Arial")],
    '"Qx Fax" watermark.watermark_1.size=72': [watermark("size", "72")],
    '"Qx Fax" watermark.watermark_1.style=bold': [watermark("style", "bold, ")],
    '"Qx Fax" watermark.watermark_1.color=128,128,128': [watermark("color", "128, 128, 128")],
    '"Qx Fax" watermark.watermark_1.opacity=40': [watermark("opacity", "40")],
    '"Qx Fax" watermark.watermark_1.angle=45': [watermark("angle", "45")],
    '"Qx Fax" watermark.watermark_1.enable=1': [watermark("enable", "1")],
    '"Qx Fax" watermark.enable=1': [ini("watermark.ini", "watermark", "enable", "1")],
    # e-mail
    '"Qx Fax" email.method=1': [email("method", "1")],
    '"Qx Fax" email.servername=smtp.example.com': [email("servername", "smtp.example.com")],
    '"Qx Fax" email.port=587': [email("port", "587")],
    '"Qx Fax" email.ssl=1': [email("ssl", "1")],
    '"Qx Fax" email.auth=3': [email("auth", "3")],
    '"Qx Fax" email.username=fax@example.com': [email("username", "fax@example.com")],
    '"Qx Fax" "email.password=S3cret pass"': [email("password", PASSWORD)],
    '"Qx Fax" email.password=S3cret pass': [email("password", PASSWORD)],
    '"Qx Fax" email.password=': [email("password", "")],
    '"Qx Fax" email.from=fax@example.com': [email("from", "fax@example.com")],
    '"Qx Fax" email.to=office@example.com; archive@example.com':
        [email("to", "office@example.com; archive@example.com")],
    '"Qx Fax" "email.subject=Fax [%DocName]"': [email("subject", "Fax [%DocName]")],
    '"Qx Fax" "email.body=Please find the fax attached."':
        [("text", "emailbody.txt", "Please find the fax attached.")],
    '"Qx Fax" email.enable=1': [email("enable", "1")],
    # the command line's surprises: "-help" inside a value, "-show" inside a value
    '"Qx Fax" email.to=it-help@example.com': [("exit", 1), ("absent", "email.ini")],
    '"Qx Fax" docuname.unwantedstrings=PRE-SHOWING':
        [ini("docuname.ini", "docuname", "unwantedstrings", "PREING")],
    # device modes
    '"Qx Fax" printer.9.dmOrientation=2': [("devmode", 9, "dmOrientation", "2"),
                                          ("devmode", 8, "dmOrientation", "1")],
    '"Qx Fax" printer.8.dmPrintQuality=200x100': [("devmode", 8, "dmPrintQuality", "200"),
                                                 ("devmode", 8, "dmYResolution", "100")],
    '"Qx Fax" printer.8.dmPaperSize=1': [("devmode", 8, "dmPaperSize", "1")],
    # printer redirection
    '"Qx Fax" "printerredirection.printer_1.name=Office Laser"':
        [redirection("printer_1", "name", "Office Laser")],
    '"Qx Fax" printerredirection.printer_1.name=Office Laser':
        [redirection("printer_1", "name", "Office Laser")],
    '"Qx Fax" printerredirection.printer_1.enable=1': [redirection("printer_1", "enable", "1"),
                                                       redirection("printer_1", "name", "Office Laser")],
    '"Qx Fax" printerredirection.copies=2': [redirection("printerredirection", "copies", "2")],
    '"Qx Fax" printerredirection.enable=1': [redirection("printerredirection", "enable", "1")],
    # printer description
    '"Qx Fax" gpd.papersize=A4;LETTER:A4': [("gpd", "PaperSize", "A4", ["A4", "LETTER"])],
    '"Qx Fax" gpd.papersize=default': [("gpd", "PaperSize", "LETTER", None)],
    '"Qx Fax" gpd.dpi=200x200;200x100': [("gpd", "Resolution", "200x200", ["200x200", "200x100"])],
    '"Qx Fax" gpd.dpi=200x200;200x100:200x200':
        [("gpd", "Resolution", "200x200", ["200x200", "200x100"])],
    '"Qx Fax" gpd.dpi=group2:204x196': [("gpd", "Resolution", "204x196", ["204x98", "204x196"])],
    '"Qx Fax" gpd.color=mono': [("gpd", "ColorMode", "Mono", ["Mono"])],
    '"Qx Fax" gpd.orientation=all:landscape':
        [("gpd", "Orientation", "LANDSCAPE_CC90", ["PORTRAIT", "LANDSCAPE_CC90"])],
    # the batch file and PowerShell
    '"Qx Fax" "save.folder=D:\\Faxes"': [ini("save.ini", "save", "folder", "D:\\Faxes\\")],
    '"Qx Fax" "save.basefilename=Fax [%%DocName]"':
        [ini("save.ini", "save", "basefilename", "Fax [%DocName]")],
    '"Qx Fax" image.fileformat=3': [ini("image.ini", "image", "fileformat", "3")],
    # the run report example
    '"Qx Fax" image.qfactor=90': [ini("image.ini", "image", "qfactor", "90")],
    # a word where a number is expected
    '"Qx Fax" image.fileformat=TIFF': [ini("image.ini", "image", "fileformat", "0")],
}


# ---- reading the documents ---------------------------------------------------

PROGRAM = r'(?:\S*/)?ovrixcfg(?:\.exe)?'
COMMAND = re.compile(r'^(?:start "" /wait )?(' + PROGRAM + r')(?: (.*))?$')
POWERSHELL = re.compile(r"Start-Process -FilePath " + PROGRAM + r" -ArgumentList '([^']*)'")


def code_blocks(text):
    """The indented code blocks of a Markdown text: lists of lines, without
    their indentation. Blank lines do not end a block; prose does."""
    blocks, current = [], []
    for line in text.splitlines():
        if line.startswith("    ") and line.strip():
            current.append(line.strip())
        elif line.strip():
            if current:
                blocks.append(current)
            current = []
    if current:
        blocks.append(current)
    return blocks


# The command line's synopsis, shown as code but not an example.
SYNOPSIS = "[printer name] [-show] [-silent] [-setdefault] [section.key=value]"


def documented_commands(block):
    """(argument text as written, argument text as the program gets it) of
    each ovrixcfg line of a block."""
    batch = block[0].lower() == "@echo off"
    commands = []
    for line in block:
        match = COMMAND.match(line)
        written = match.group(2) or "" if match else None
        if written is None:
            ps = POWERSHELL.search(line)
            written = ps.group(1) if ps else None
        if written is not None and written != SYNOPSIS:
            commands.append((written, written.replace("%%", "%") if batch else written))
    return commands


def windows_arguments(text):
    """Splits a command line the way Windows does for a program (blanks
    outside double quotes separate, quotes are removed)."""
    args, current, quoted, started = [], [], False, False
    for ch in text:
        if ch == '"':
            quoted, started = not quoted, True
        elif ch in " \t" and not quoted:
            if started:
                args.append("".join(current))
            current, started = [], False
        else:
            current.append(ch)
            started = True
    if started:
        args.append("".join(current))
    return args


# ---- the machine ---------------------------------------------------------------

class Machine:
    def __init__(self, tool, emu, root):
        self.tool, self.emu = tool, emu
        self.env = dict(os.environ, OVRIXEMU_ROOT=root)
        self.root = root
        self.run_emu("init")
        self.run_emu("add-printer", PRODUCT_PRINTER, "--driver-data", os.path.join(FIXTURES, "qxfax.gpd"))
        self.run_emu("add-printer", "Office Laser", "--driver-data", os.path.join(FIXTURES, "plain.gpd"),
                     "--driver", "Plain Driver")

    def run_emu(self, *args):
        done = subprocess.run([self.emu, *args], env=self.env, capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"ovrixemu {' '.join(args)}: {done.stderr.strip()}")
        return done.stdout

    def run_tool(self, args):
        return subprocess.run([self.tool, *args], env=self.env, capture_output=True).returncode

    def printer_file(self, name):
        folders = glob.glob(os.path.join(self.root, "drive_c", "users", "*", "AppData", "Roaming",
                                         "qxpfaxprinter50", PRODUCT_PRINTER))
        return os.path.join(folders[0], name) if folders else None

    def description_file(self):
        listed = [line.split("\t") for line in self.run_emu("printers").splitlines()]
        data_file = next(fields[2] for fields in listed if fields[0] == PRODUCT_PRINTER)
        return self.run_emu("path", data_file).strip()


def decode(data):
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    return data.decode("cp1252")


def ini_value(text, section, key):
    current = None
    for line in text.splitlines():
        if line.strip().startswith("[") and line.strip().endswith("]"):
            current = line.strip()[1:-1].lower()
        elif current == section.lower() and "=" in line:
            name, value = line.split("=", 1)
            if name.strip().lower() == key.lower():
                return value
    return None


def gpd_feature(text, feature):
    """(default option, [options]) of a feature; a resolution option is named
    by its DPI pair."""
    lines = text.splitlines()
    try:
        start = lines.index("*Feature: " + feature)
    except ValueError:
        return None, []
    default, options, names = None, [], {}
    current = None
    for line in lines[start + 1:]:
        if line.startswith("}"):
            break
        stripped = line.strip()
        if line.startswith("    *DefaultOption:"):
            default = stripped.split(":", 1)[1].strip()
        elif line.startswith("    *Option:"):
            current = stripped.split(":", 1)[1].strip()
            options.append(current)
        elif stripped.startswith("*DPI: PAIR(") and current:
            x, y = re.findall(r"\d+", stripped)
            names[current] = f"{x}x{y}"
    return names.get(default, default), [names.get(o, o) for o in options]


def check(machine, code, effect):
    """Failures of one command's effects."""
    failures = []
    expected_exit = next((e[1] for e in effect if e[0] == "exit"), 0)
    if code != expected_exit:
        failures.append(f"exit code {code}, expected {expected_exit}")
    for e in effect:
        kind = e[0]
        if kind in ("ini", "absent", "text"):
            path = machine.printer_file(e[1])
            exists = path is not None and os.path.isfile(path)
            if kind == "absent":
                if exists:
                    failures.append(f"{e[1]} exists")
                continue
            if not exists:
                failures.append(f"{e[1]} missing")
                continue
            with open(path, "rb") as f:
                data = f.read()
            if kind == "text":
                if data != b"\xff\xfe" + e[2].encode("utf-16-le"):
                    failures.append(f"{e[1]} holds {data!r}")
                continue
            value = ini_value(decode(data), e[2], e[3])
            if value != e[4]:
                failures.append(f"{e[1]} [{e[2]}] {e[3]}={value!r}, expected {e[4]!r}")
        elif kind == "devmode":
            shown = machine.run_emu("devmode", PRODUCT_PRINTER, "--level", str(e[1]))
            if f"{e[2]}={e[3]}" not in shown.splitlines():
                failures.append(f"level {e[1]} device mode lacks {e[2]}={e[3]}: {shown.split()}")
        elif kind == "gpd":
            with open(machine.description_file(), "rb") as f:
                default, options = gpd_feature(f.read().decode("latin-1"), e[1])
            if default != e[2] or (e[3] is not None and options != e[3]):
                failures.append(f"{e[1]}: default {default}, options {options}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--emu", required=True)
    options = parser.parse_args()

    blocks = []
    for document in DOCUMENTS:
        path = os.path.join(ROOT, document)
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                for block in code_blocks(f.read()):
                    commands = documented_commands(block)
                    if commands:
                        blocks.append((document, commands))

    failures, used, ran, failed = [], set(), 0, 0
    with tempfile.TemporaryDirectory(prefix="doc-examples-") as scratch:
        for number, (document, commands) in enumerate(blocks):
            machine = Machine(options.tool, options.emu, os.path.join(scratch, str(number)))
            for written, given in commands:
                ran += 1
                effect = EFFECTS.get(written)
                found = ["no effect stated in EFFECTS"] if effect is None else []
                if effect is not None:
                    used.add(written)
                    found = check(machine, machine.run_tool(windows_arguments(given)), effect)
                failures += [f"{document}: ovrixcfg {written}: {f}" for f in found]
                failed += 1 if found else 0
    stale = sorted(set(EFFECTS) - used)
    failures += [f"EFFECTS entry that no document shows: {written}" for written in stale]

    for failure in failures:
        print("FAIL", failure)
    print(f"{ran} documented commands in {len(blocks)} example blocks")
    print(f"doc-examples: {ran - failed} passed, {failed + len(stale)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
