"""Every setting key that changes a settings file, end to end: one row per key.

A row is (key, value, file, section, ini key, expected text[, other changes]):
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

A, I, S, G, T, ADV, O = "app.ini", "image.ini", "save.ini", "general.ini", "text.ini", \
    "advimage.ini", "orientation.ini"
TEMPLATE = "sentineltemplate.txt"
IMG, FAX, GEN = "image", "tiff-fax", "general"

KEY_ROWS = [
    ("save.folder", "E:\\Out", S, "save", "folder", "E:\\Out\\"),
    ("save.basefilename", "fax-[%Page]", S, "save", "basefilename", "fax-[%Page]"),
    ("save.filenameindex", "77", S, "save", "filenameindex", "77"),
    ("save.filexistact", "2", S, "save", "filexistact", "2"),
    ("save.popupdialog", "0", S, "save", "popupdialog", "0"),
    # Record code 3 keeps monochrome and CCITT G4.
    ("image.fileformat", "3", I, IMG, "fileformat", "3"),
    ("bmp.fileformat", "4", I, IMG, "fileformat", "4"),
    # File code 5 is record code 2: monochrome stays.
    ("tiff.fileformat", "5", I, IMG, "fileformat", "5"),
    # File code 6 needs at least greyscale: true colour.
    ("jpeg.fileformat", "6", I, IMG, "fileformat", "6", {(IMG, "imagecolor"): "3"}),
    # Any colour leaves CCITT G4 behind for PackBits.
    ("image.imagecolor", "2", I, IMG, "imagecolor", "2", {(IMG, "compression"): "3"}),
    ("bmp.imagecolor", "1", I, IMG, "imagecolor", "1", {(IMG, "compression"): "3"}),
    ("tiff.imagecolor", "3", I, IMG, "imagecolor", "3", {(IMG, "compression"): "3"}),
    ("jpeg.imagecolor", "9", I, IMG, "imagecolor", "3", {(IMG, "compression"): "3"}),
    ("image.compression", "260", I, IMG, "compression", "4"),
    ("bmp.compression", "262", I, IMG, "compression", "6"),
    ("tiff.compression", "257", I, IMG, "compression", "1"),
    ("jpeg.compression", "256", I, IMG, "compression", "0"),
    ("image.color2bwthreshold", "300", I, IMG, "color2bwthreshold", "44"),
    ("image.pagetype", "258", I, IMG, "pagetype", "2"),
    ("tiff.pagetype", "257", I, IMG, "pagetype", "1"),
    ("image.rowsperstrip", "257", I, IMG, "rowsperstrip", "1"),
    ("tiff.rowsperstrip", "258", I, IMG, "rowsperstrip", "2"),
    ("image.qfactor", "346", I, IMG, "qfactor", "90"),
    ("tiff.qfactor", "300", I, IMG, "qfactor", "44"),
    ("jpeg.qfactor", "356", I, IMG, "qfactor", "100"),
    ("tiff-fax.fillorder", "1", I, FAX, "fillorder", "1"),
    ("tiff-fax.forcefaxdpi", "1", I, FAX, "forcefaxdpi", "1"),
    ("tiff-fax.faxdpi", "1", I, FAX, "faxdpi", "1"),
    ("tiff-fax.adjustwidth", "1", I, FAX, "adjustwidth", "1"),
    ("tiff-fax.t4options", "5", I, FAX, "t4options", "5"),
    ("tiff-fax.pagenumber", "1", I, FAX, "pagenumber", "1"),
    ("tiff-fax.datetime", "0", I, FAX, "datetime", "0"),
    ("tiff-fax.software", "Ovrix Test 1.0", I, FAX, "software", "Ovrix Test 1.0"),
    ("tiff-fax.adjustheight", "1", I, FAX, "adjustheight", "1"),
    ("tiff-fax.lineheight", "-3300", I, FAX, "lineheight", "-3300"),
    ("general.hidestsdialog", "0", G, GEN, "hidestsdialog", "0"),
    ("general.stsdlgtransparency", "356", G, GEN, "opacity", "100"),
    ("general.opacity", "320", G, GEN, "opacity", "64"),
    ("general.startdlgindex", "258", G, GEN, "startdlgindex", "2"),
    ("general.startsubdlgindex", "5", G, GEN, "startsubdlgindex", "5"),
    ("general.tipdlg", "1", G, GEN, "tipdlg", "1"),
    ("general.sentinel", "1", G, GEN, "sentinel", "1"),
    ("general.sentinelfile", "done.txt", G, GEN, "sentinelfile", "done.txt"),
    ("general.bStartDocFolder", "1", G, GEN, "startdocfilename", "1"),
    ("general.startdocfilename", "2", G, GEN, "startdocfilename", "2"),
    ("general.ovrixsrvresident", "0", G, GEN, "ovrixsrvresident", "0"),
    ("general.zip", "1", G, GEN, "zip", "1"),
    ("general.hideui", "image settings", G, GEN, "hideui", "image settings"),
    ("general.stsdialogpos", "10,20", G, GEN, "stsdialogpos", "10,20"),
    ("general.sentineltemplate", "Page [%Page] done", TEMPLATE, None, None, "Page [%Page] done"),
    ("docuname.removepath", "0", "docuname.ini", "docuname", "removepath", "0"),
    ("docuname.removestrings", "1", "docuname.ini", "docuname", "removestrings", "1"),
    ("docuname.unwantedstrings", "Draft;Copy of", "docuname.ini", "docuname", "unwantedstrings",
     "Draft;Copy of"),
    ("app.name", "C:\\Tools\\run.exe", A, "application", "name", "C:\\Tools\\run.exe"),
    ("app.parameters", "/q [%FileName]", A, "application", "parameters", "/q [%FileName]"),
    ("app.enableapp", "1", A, "application", "enableapp", "1"),
    ("app.rundefaultapp", "0", A, "application", "rundefaultapp", "0"),
    ("app.waitappcompletion", "1", A, "application", "waitappcompletion", "1"),
    ("app.apptimeoutinterval", "120", A, "application", "apptimeoutinterval", "120"),
    ("text.file", "D:\\Text\\out.txt", T, "text", "file", "D:\\Text\\out.txt"),
    ("text.suppressimage", "1", T, "text", "suppressimage", "1"),
    ("text.enabletextout", "1", T, "text", "enabletextout", "1"),
    ("text.appending", "1", T, "text", "appending", "1"),
    ("text.prefixbom", "0", T, "text", "prefixbom", "0"),
    ("text.encoding", "1", T, "text", "encoding", "1"),
    ("text.linebreaks", "2", T, "text", "linebreaks", "2"),
    ("text.formfeed", "0", T, "text", "formfeed", "0"),
    ("crop.enable", "1", ADV, "crop", "enable", "1"),
    ("crop.originx", "10", ADV, "crop", "originx", "10"),
    ("crop.originy", "20", ADV, "crop", "originy", "20"),
    ("crop.dimx", "300", ADV, "crop", "dimx", "300"),
    ("crop.dimy", "-5", ADV, "crop", "dimy", "-5"),
    ("scaling.enable", "1", ADV, "scale", "enable", "1"),
    ("scaling.type", "2", ADV, "scale", "type", "2"),
    ("scaling.horizontal", "1.75", ADV, "scale", "horizontal", "1.7500"),
    ("scaling.vertical", "2.25", ADV, "scale", "vertical", "2.2500"),
    ("trim.enable", "1", ADV, "trim", "enable", "1"),
    ("trim.left", "11", ADV, "trim", "left", "11"),
    ("trim.right", "12", ADV, "trim", "right", "12"),
    ("trim.top", "13", ADV, "trim", "top", "13"),
    ("trim.bottom", "14", ADV, "trim", "bottom", "14"),
    ("invert.enable", "1", ADV, "invert", "enable", "1"),
    ("copy.ini", "1", None, None, None, None),
    ("rotate.enable", "1", ADV, "rotate", "enable", "1"),
    ("rotate.angle", "270", ADV, "rotate", "angle", "270"),
    ("flip.enable", "1", ADV, "flip", "enable", "1"),
    ("flip.type", "1", ADV, "flip", "type", "1"),
    ("landscape.autorotate", "1", O, "landscape", "autorotate", "1"),
    ("landscape.angle", "180", O, "landscape", "angle", "180"),
    ("transpose.enable", "1", ADV, "transpose", "enable", "1"),
    ("event.enable", "0", "event.ini", "event", "enable", "0"),
    ("event.startdoc", "C:\\Hooks\\start doc.exe", "event.ini", "event", "startdoc",
     "C:\\Hooks\\start doc.exe"),
    ("event.enddoc", "C:\\Hooks\\end.exe", "event.ini", "event", "enddoc", "C:\\Hooks\\end.exe"),
    ("event.startpage", "C:\\Hooks\\page.exe", "event.ini", "event", "startpage", "C:\\Hooks\\page.exe"),
    ("event.endpage", "C:\\Hooks\\endpage.exe", "event.ini", "event", "endpage",
     "C:\\Hooks\\endpage.exe"),
    ("event.cancelprint", "C:\\Hooks\\cancel.exe", "event.ini", "event", "cancelprint",
     "C:\\Hooks\\cancel.exe"),
    ("message.enable", "1", "message.ini", "message", "enable", "1"),
    ("message.msgpost", "0", "message.ini", "message", "msgpost", "0"),
    ("message.msgtype", "3", "message.ini", "message", "msgtype", "3"),
    ("message.apptitle", "Fax Monitor", "message.ini", "message", "apptitle", "Fax Monitor"),
    ("message.msgname", "OVRIX_DONE", "message.ini", "message", "msgname", "OVRIX_DONE"),
]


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


def missing_keys(reference=KEY_REFERENCE, source=KEY_TABLE):
    """Keys of the settings store and e-mail keys (neither device, other
    feature nor printer description keys) that KEY_ROWS and EMAIL_KEYS lack,
    compared without regard to case as the tool compares them."""
    from email_cases import EMAIL_KEYS  # the e-mail keys' rows live in their own module
    wanted = reference_keys(read_text(reference)) | table_keys(read_text(source))
    have = {row[0].casefold() for row in KEY_ROWS} | {k.casefold() for k in EMAIL_KEYS}
    return sorted(k for k in wanted
                  if not k.startswith(OTHER_FAMILIES) and k.casefold() not in have)
