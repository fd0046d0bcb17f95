"""Every setting key that changes a settings file, end to end: one row per key.

The rows live in tests/fixtures/setting-key-rows.tsv, which the machine tests
(tests/machine/setting_keys_test.cpp) read too: one table for both suites.
A row is (key, value, file, section, ini key, expected text, other changes):
the run assigns key=value on the standard printer with its settings files in
place, and afterwards `file` in the printer folder holds the expected text
under [section] ini key, with every other settings file left alone. The
optional last column lists further keys of the same file that the save
changes with it ({(section, key): text}), such as the compression that a new
colour depth brings.

The file decides how a row is checked:
  a core settings file   the key is changed in place, or appended to its
                         section when the standard file does not hold it (the
                         keys written at once, such as hideui)
  event.ini, message.ini made by the run, holding only that key
  sentineltemplate.txt   the whole file is the text, in the system code page
  None                   the run changes no file at all

Values are chosen so that the expected text differs from the standard file's
and survives the save's normalisation; the 8-bit keys get values of 256 or
more, so the file shows that only the low 8 bits were kept.

Import this module through cases.py (which appends KEY_CASES to CASES), not on
its own: it takes its helpers from cases.py.

missing_keys() lists the keys of the key reference and of the key table in
the source that have no row here; run_e2e.py reports them as a failure.
"""

import os
import re

from cases import (BARE_ORIENTATION, QX, SETTINGS_FILES, in_printer, ini_bytes, key_case,
                   settings_file)

TEMPLATE = "sentineltemplate.txt"

ROWS_FILE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                         "fixtures", "setting-key-rows.tsv")


def read_rows(path=ROWS_FILE):
    """The rows of the table both the machine tests and this one read."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            key, value, file, section, ini_key, text = (
                None if cell == "-" and n >= 2 else cell for n, cell in enumerate(cells[:6]))
            others = {}
            for entry in filter(None, cells[6].split(";") if len(cells) > 6 else []):
                place, other_text = entry.split("=", 1)
                other_section, other_key = place.split(":", 1)
                others[(other_section, other_key)] = other_text
            rows.append((key, value, file, section, ini_key, text, others))
    return rows


KEY_ROWS = read_rows()


def holds(file, section, key):
    """Whether the standard settings file holds the key."""
    return any(name == section and key in dict(keys) for name, keys in SETTINGS_FILES[file])


def row_case(row):
    key, value, file, section, ini_key, text = row[:6]
    others = row[6] if len(row) > 6 else {}
    name = "key %s=%s" % (key, value)
    args = [QX, key + "=" + value]
    if file is None:
        # Nothing is saved, so even orientation.ini keeps its bare bytes.
        return key_case(name, args, {}, replace={"orientation.ini": BARE_ORIENTATION})
    if file == TEMPLATE:
        return key_case(name, args, {}, extra_files={in_printer(file): text.encode("cp1252")})
    if file not in SETTINGS_FILES:
        return key_case(name, args, {}, extra_files={in_printer(file):
                                                     ini_bytes([(section, [(ini_key, text)])])})
    if holds(file, section, ini_key):
        return key_case(name, args, {file: {**others, (section, ini_key): text}})
    return key_case(name, args, {file: settings_file(file, others, {section: [(ini_key, text)]})})


KEY_CASES = [row_case(row) for row in KEY_ROWS]


# ---- completeness -----------------------------------------------------------

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
KEY_REFERENCE = os.path.join(ROOT, "docs", "setting-keys.md")
KEY_TABLE = os.path.join(ROOT, "src", "cfg", "setting_keys.cpp")
# Families whose keys change printer objects or files of their own: their
# rows belong to other tables.
OTHER_FAMILIES = ("printer.", "watermark.", "printerredirection.", "gpd.")


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def reference_keys(text):
    """First-column keys of the reference's tables."""
    return set(re.findall(r"^\|\s*`([^`]+)`\s*\|", text, re.MULTILINE))


def table_keys(text):
    """Keys and second names of the rows of the source table (not the
    commented-out ones)."""
    keys = set()
    for line in text.splitlines():
        match = re.match(r'\s*\{u"([^"]+)",\s*u"([^"]*)",', line)
        if match:
            keys.update(k for k in match.groups() if k)
    return keys


def row_line(key, source=KEY_TABLE):
    """The log's words for the key table's row of key, \"key\": row N,
    \"first name\" (N counted from 1 in the table's order)."""
    rows = []
    for line in read_text(source).split("kSettingKeys[] = {", 1)[1].split("\n};", 1)[0].splitlines():
        match = re.match(r'\s*\{u"([^"]+)",\s*u"([^"]*)",', line)
        if match:
            rows.append(match.groups())
    for number, (first, second) in enumerate(rows, 1):
        if key.casefold() in (first.casefold(), second.casefold()):
            return 'key "%s": row %d, "%s"' % (key, number, first)
    raise KeyError(key)


def missing_keys(reference=KEY_REFERENCE, source=KEY_TABLE):
    """Keys of the settings store and e-mail keys (neither device, other
    feature nor printer description keys) that KEY_ROWS and EMAIL_KEYS lack,
    compared without regard to case as the tool compares them."""
    from email_cases import EMAIL_KEYS  # the e-mail keys' rows live in their own module
    wanted = reference_keys(read_text(reference)) | table_keys(read_text(source))
    have = {row[0].casefold() for row in KEY_ROWS} | {k.casefold() for k in EMAIL_KEYS}
    return sorted(k for k in wanted
                  if not k.startswith(OTHER_FAMILIES) and k.casefold() not in have)
