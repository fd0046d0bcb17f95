"""End-to-end cases of ovrixcfg: one row (or small block) per case.

Every case runs on a freshly prepared machine that holds the standard
printers (see run_e2e.py):
  "Qx Fax"          the product's printer (driver data file qxfax.gpd)
  "Plain Printer"   an ordinary printer (driver data file plain.gpd)
  CONNECTION        a connection to a shared product printer, where the
                    platform can make one

Fields of a case:
  args      the tool's arguments after the program name
  exit      the expected exit code
  prep      extra preparation steps, run before the tool (see PREP STEPS)
  files     {windows path: expectation}; an expectation is exact bytes,
            ABSENT, FOLDER (exists as a folder) or UNCHANGED (existed before
            the run and still has the same bytes) or UNTOUCHED (as UNCHANGED,
            and not written at all: same modification time and permissions)
            or NO_FILES (absent, or a folder that holds no file at any depth)
            or writable(bytes) (exact bytes, and no longer read-only)
  remembered  shorthand: the memory file holds exactly this printer name
            (written as the tool writes a fresh one)
  default   the default printer expected after the run; without it the
            default printer must not change
  product   the product folder name the case expects (default qxpfaxprinter50)
  devmodes  {(printer, level): {member: value}}: the printer's device mode at
            level 8 or 9 after the run holds these members (as `ovrixemu
            devmode` prints them), or NO_DEVMODE: the level keeps none
  held      windows paths that another program holds open, sharing
            nothing, while the tool runs (`ovrixemu hold`); or triples
            (path, sharing, writing): ("...", "read", True) holds it open for
            writing while others may only read it
  env       environment of the tool's run (fault injection of the emulated
            machine; such cases are Linux-only)
  forms     {name: "WIDTHxHEIGHT"}: the spooler's user forms after the run
            (see gpd_cases.py)
  only      {backend: reason} when the case can hold on one backend only;
            on the other it is reported as a known platform difference

Whatever the case says, nothing may be created, changed or removed anywhere
in the machine's drive C (or, on the emulated machine, anywhere around it)
except at the paths its expectations name (and the folders above them).

Windows paths use placeholders resolved per backend: %APPDATA%,
%PROGRAMDATA%, %PROGRAMFILES%.
"""

import os

ABSENT = "absent"
FOLDER = "folder"
NO_FILES = "no files"
UNCHANGED = "unchanged"
UNTOUCHED = "untouched"
NO_DEVMODE = "no device mode"   # a "devmodes" expectation: the level keeps none
WRITABLE = "writable"


def writable(data):
    return (WRITABLE, data)


PRODUCT = "qxpfaxprinter50"
QX = "Qx Fax"
PLAIN = "Plain Printer"
CONNECTION = "\\\\faxserver\\Qx Shared"

MEMORY = "%APPDATA%\\" + PRODUCT + "\\ovrixcfg.ini"

# The printer description file of "Qx Fax": its driver's data file, copied
# from tests/fixtures/qxfax.gpd into the driver folder when the driver is
# installed (on both backends). A case that names a file in DRIVER_FOLDER
# gets the standard printers installed afresh before the next case.
DRIVER_FOLDER = "C:\\Windows\\System32\\spool\\drivers\\x64\\3"
QX_DESCRIPTION = DRIVER_FOLDER + "\\qxfax.gpd"


def description_fixture():
    """The bytes of Qx Fax's description file as installed."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "qxfax.gpd")
    with open(path, "rb") as f:
        return f.read()


def memory_bytes(name):
    """The memory file as the tool writes it fresh: UTF-16LE with its byte-order mark."""
    return b"\xff\xfe" + ("[configure]\r\nprintername=" + name + "\r\n").encode("utf-16-le")


def printer_folder(name, product=PRODUCT):
    return "%APPDATA%\\" + product + "\\" + name


# ---- PREP STEPS ------------------------------------------------------------
# ("printer", name, data file, {"connection": bool})  install a printer
# ("remove", name)                                     remove a printer
# ("uninstall", text)                                  set the uninstall string
# ("setdefault", name)                                 make a printer the default
# ("file", windows path, bytes)                        write a file (folders made)
# ("folder", windows path)                             make a folder
# ("readonly", windows path)                           make a file read-only
# ("devmode", name, level, {member: value})            set device-mode members
# a printer's options may hold "no_user_devmode": True (no level-9 device mode)
# ("run", [arguments])                                 run the tool once (exit code not checked)

def remember(name):
    """Prep: a memory file that names the printer, as an earlier run left it."""
    return ("file", MEMORY, memory_bytes(name))


def case(name, args, exit, **fields):
    row = {"name": name, "args": list(args), "exit": exit, "prep": [],
           "files": {}, "product": PRODUCT, "only": {}}
    row.update(fields)
    if "remembered" in row:
        memory = "%APPDATA%\\" + row["product"] + "\\ovrixcfg.ini"
        row["files"] = dict(row["files"], **{memory: memory_bytes(row.pop("remembered"))})
    return row


LONG = 10000
NO_MEMORY = {MEMORY: ABSENT}
ASSIGN = "copy.ini=1"   # a real setting key: loads the settings, saves nothing
SAVING = "image.fileformat=3"   # a key whose run saves the settings files
# A default settings file as an installer ships it (UTF-16LE with a BOM).
SEED_SAVE_INI = "\ufeff[save]\r\nfolder=D:\\Faxes\r\nfilename=fax\r\n".encode("utf-16-le")


# ---- settings files ----------------------------------------------------------
# A printer whose nine core settings files already hold what a load makes of
# them (so a save rewrites only what a key changes): the files as a first
# save writes them, tests/fixtures/first-save/, which the machine tests read
# too. The tool writes them in UTF-16LE with byte-order mark, sections and
# keys in the writers' order. save.folder is D:\Faxes\ rather than the user's
# documents folder, so the files are the same for every user.

FIRST_SAVE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                          "fixtures", "first-save")
# In the order a save writes them.
FIRST_SAVE_FILES = ("save.ini", "image.ini", "general.ini", "app.ini", "text.ini",
                    "docuname.ini", "advimage.ini", "orientation.ini", "paper.ini")


def read_first_save(name):
    """[(section, [(key, value)])] of one file of tests/fixtures/first-save."""
    sections = []
    with open(os.path.join(FIRST_SAVE, name), encoding="ascii") as f:
        for line in f.read().splitlines():
            if line.startswith("["):
                sections.append((line[1:-1], []))
            elif line:
                key, value = line.split("=", 1)
                sections[-1][1].append((key, value))
    return sections


SETTINGS_FILES = {name: read_first_save(name) for name in FIRST_SAVE_FILES}


def ini_bytes(sections):
    """A settings file as the tool writes it: UTF-16LE with byte-order mark."""
    text = "".join("[%s]\r\n" % name + "".join("%s=%s\r\n" % kv for kv in keys)
                   for name, keys in sections)
    return ("\ufeff" + text).encode("utf-16-le")


def settings_file(name, changes=None, added=None):
    """One of SETTINGS_FILES with values changed ({(section, key): value})
    and keys added at the end of their section ({section: [(key, value)]})."""
    changes, added = changes or {}, added or {}
    sections = [(section, [(k, changes.get((section, k), v)) for k, v in keys]
                 + added.get(section, []))
                for section, keys in SETTINGS_FILES[name]]
    return ini_bytes(sections)


def in_printer(name, printer=QX):
    return printer_folder(printer) + "\\" + name


def prep_settings(printer=QX, replace=None):
    """Prep: the core settings files, some replaced by other bytes."""
    replace = replace or {}
    return [("file", in_printer(name, printer), replace.get(name, settings_file(name)))
            for name in SETTINGS_FILES]


def key_case(name, args, changed, extra_prep=(), extra_files=None, replace=None, **fields):
    """A run on a printer with the settings files in place: the files in
    changed ({file: {(section, key): value}} or {file: bytes}) hold their
    new contents, every other settings file is left untouched (orientation.ini,
    which every save writes, keeps its bytes)."""
    files = {in_printer(f): UNTOUCHED for f in SETTINGS_FILES}
    files[in_printer("orientation.ini")] = UNCHANGED
    for f, want in changed.items():
        files[in_printer(f)] = want if isinstance(want, bytes) else settings_file(f, want)
    files.update(extra_files or {})
    return case(name, args, 0, remembered=QX, files=files,
                prep=prep_settings(replace=replace) + list(extra_prep), **fields)


STSDIALOGPOS = "123456789012345678901234567890"   # 30 characters
TEMPLATE = "Gr\u00fc\u00dfe [%Page] \u20ac"
TEMPLATE_FILE = in_printer("sentineltemplate.txt")
BARE_ORIENTATION = "\ufeff[landscape]\r\n".encode("utf-16-le")   # a save would add its keys

CASES = [
    # ---- exit code 1: nothing to do ----------------------------------------
    case("no arguments", [], 1, files=NO_MEMORY),
    case("only blanks", ["   ", " "], 1, files=NO_MEMORY),
    case("only double quotes", ['"', '""', '"'], 1, files=NO_MEMORY),
    case("two characters", ["ab"], 1),
    case("one character after quotes and blanks", ['"x"', '" "'], 1),
    case("three characters are no assignment", ["a=b"], 1),
    case("help", [QX, "-help"], 1, files=NO_MEMORY),
    case("help in capitals inside a value", [QX, "save.folder=C:\\my-HELPers"], 1,
         prep=[remember(QX)], files={MEMORY: UNCHANGED}),
    case("examples", ["-examples"], 1, prep=[remember(QX)]),
    case("example in capitals inside a folder name", [QX, "save.folder=D:\\my-Examples"], 1,
         prep=[remember(QX)]),
    case("help wins over show", [QX, "-show", "-help"], 1, files=NO_MEMORY),
    case("printer without flag or assignment", [QX], 1, files=NO_MEMORY),
    case("silent alone", [QX, "-silent"], 1, files=NO_MEMORY),
    case("equals sign without full stop is no assignment", [QX, "key=3"], 1, files=NO_MEMORY),

    # ---- -show: validate and remember ---------------------------------------
    case("show remembers the product printer", [QX, "-show"], 0, remembered=QX),
    case("show leaves the printer description file as installed", [QX, "-show"], 0, remembered=QX,
         files={QX_DESCRIPTION: description_fixture()}),
    case("show in capitals", ["-SHOW", QX], 0, remembered=QX),
    case("silent with show", [QX, "-silent", "-show"], 0, remembered=QX),
    case("printer name matched without regard to case", ["qx fax", "-Show"], 0,
         remembered="qx fax"),
    case("quotes around the printer name", ['"Qx Fax"', "-show"], 0, remembered=QX),
    case("show inside the printer name is removed", ["Qx Fax-show"], 0, remembered=QX),
    case("flag between two words leaves two blanks", ["Qx", "-show", "Fax"], 1, files=NO_MEMORY),
    case("equals sign without full stop cuts the printer name", ["Qx Fax=anything", "-show"], 0,
         remembered=QX),
    case("show replaces the remembered printer", [QX, "-show"], 0,
         prep=[("printer", "Qx Fax 2", "qxfax.gpd", {}), remember("Qx Fax 2")], remembered=QX),
    case("non-product printer without memory", [PLAIN, "-show"], 1, files=NO_MEMORY),
    case("unknown printer without memory", ["No Such Printer", "-show"], 1, files=NO_MEMORY),
    case("non-product printer falls back to the remembered one", [PLAIN, "-show"], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED}),
    case("flag between two words falls back", ["Qx", "-show", "Fax"], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED}),
    case("show alone uses the remembered printer", ["-show"], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED}),
    case("show alone without memory", ["-show"], 1, files=NO_MEMORY),
    case("remembered printer is not the product's", ["-show"], 1,
         prep=[remember(PLAIN)], files={MEMORY: UNCHANGED}),
    case("remembered printer was removed", ["-show"], 1,
         prep=[remember(QX), ("remove", QX)], files={MEMORY: UNCHANGED}),
    case("memory file without the entry", ["-show"], 1,
         prep=[("file", MEMORY, b"[configure]\r\nother=Qx Fax\r\n")]),
    case("product printer with a name outside ASCII", ["Qx F\u00e4x", "-show"], 0,
         prep=[("printer", "Qx F\u00e4x", "qxfax.gpd", {})], remembered="Qx F\u00e4x"),
    case("printer name in Latin with accents is remembered and recalled", ["-show"], 0,
         prep=[("printer", "F\u00e4x B\u00fcro \u00c9t\u00e9", "qxfax.gpd", {}), ("run", ["F\u00e4x B\u00fcro \u00c9t\u00e9", "-show"])],
         remembered="F\u00e4x B\u00fcro \u00c9t\u00e9"),
    case("printer name in Greek is remembered and recalled", ["-show"], 0,
         prep=[("printer", "\u03a6\u03b1\u03be \u03a9", "qxfax.gpd", {}), ("run", ["\u03a6\u03b1\u03be \u03a9", "-show"])],
         remembered="\u03a6\u03b1\u03be \u03a9"),
    case("printer name in CJK is remembered and recalled", ["-show"], 0,
         prep=[("printer", "\u6771\u4eac \u30d5\u30a1\u30af\u30b9", "qxfax.gpd", {}), ("run", ["\u6771\u4eac \u30d5\u30a1\u30af\u30b9", "-show"])],
         remembered="\u6771\u4eac \u30d5\u30a1\u30af\u30b9"),
    case("printer name in beyond the Basic Multilingual Plane is remembered and recalled", ["-show"], 0,
         prep=[("printer", "Fax \U0001F4E0", "qxfax.gpd", {}), ("run", ["Fax \U0001F4E0", "-show"])],
         remembered="Fax \U0001F4E0"),
    case("an ANSI memory file becomes UTF-16 for a name it cannot spell", ["-show"], 0,
         prep=[("printer", "\u03a6\u03b1\u03be \u6771\u4eac", "qxfax.gpd", {}),
               ("file", MEMORY, b"[other]\r\nkey=Gr\xfc\xdf\r\n[configure]\r\nprintername=Qx Fax\r\n"),
               ("run", ["\u03a6\u03b1\u03be \u6771\u4eac", "-show"])],
         files={MEMORY: b"\xff\xfe" + "[other]\r\nkey=Gr\u00fc\u00df\r\n[configure]\r\n"
                "printername=\u03a6\u03b1\u03be \u6771\u4eac\r\n".encode("utf-16-le")}),
    case("connection to a shared product printer", [CONNECTION, "-show"], 0,
         remembered=CONNECTION,
         only={"linux": "Wine's spooler makes no printer connections"}),

    # ---- assignments (copy.ini: the settings are loaded, nothing is saved) ---
    case("assignment remembers the printer and changes no settings file", [QX, ASSIGN], 0,
         remembered=QX, files={printer_folder(QX): NO_FILES}),
    case("assignment makes the printer folder in the per-user data folder", [QX, ASSIGN], 0,
         remembered=QX, files={printer_folder(QX): FOLDER}),
    case("key that matches no row", [QX, "nosuch.key=1"], 0, remembered=QX,
         files={printer_folder(QX): NO_FILES}),
    key_case("blanks around the equals sign", [QX, "image.qfactor", "=", " 90 "],
             {"image.ini": {("image", "qfactor"): "90"}}),
    case("value with an equals sign gives a key that matches no row", [QX, "save.folder=a=b"], 0,
         remembered=QX, files={printer_folder(QX): NO_FILES}),
    case("assignment without printer name uses the remembered printer", [ASSIGN], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED, printer_folder(QX): NO_FILES}),
    case("assignment on a non-product printer falls back", [PLAIN, ASSIGN], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED, printer_folder(QX): NO_FILES,
                                     printer_folder(PLAIN): ABSENT}),
    case("assignment without any valid printer", [PLAIN, ASSIGN], 1,
         files={MEMORY: ABSENT, printer_folder(PLAIN): ABSENT}),
    case("shared printer folder is used and none is made per user", [QX, ASSIGN], 0,
         prep=[("folder", "%PROGRAMDATA%\\" + PRODUCT + "\\" + QX)], remembered=QX,
         files={"%PROGRAMDATA%\\" + PRODUCT + "\\" + QX: NO_FILES, printer_folder(QX): ABSENT}),

    # ---- -setdefault ---------------------------------------------------------
    case("setdefault makes a non-product printer the default", [PLAIN, "-setdefault"], 0,
         default=PLAIN, files=NO_MEMORY),
    case("setdefault in mixed case", ["-SetDefault", PLAIN], 0, default=PLAIN, files=NO_MEMORY),
    case("setdefault on the product printer", [QX, "-setdefault"], 0, default=QX,
         prep=[("printer", "Other Printer", "plain.gpd", {}), ("setdefault", "Other Printer")],
         files=NO_MEMORY),
    case("setdefault with an unknown printer changes nothing", ["No Such Printer", "-setdefault"], 0,
         files=NO_MEMORY),
    case("setdefault ignores the assignment", [PLAIN, "-setdefault", ASSIGN], 0, default=PLAIN,
         files={MEMORY: ABSENT, printer_folder(PLAIN): ABSENT, printer_folder(QX): ABSENT}),
    case("setdefault leaves the memory file alone", [PLAIN, "-setdefault"], 0, default=PLAIN,
         prep=[remember(QX)], files={MEMORY: UNCHANGED}),
    case("setdefault without a printer name", ["-setdefault", "-show"], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED}),
    case("setdefault on a connection", [CONNECTION, "-setdefault"], 0, default=CONNECTION,
         only={"linux": "Wine's spooler makes no printer connections"}),

    # ---- where the files go -----------------------------------------------
    case("product folder name from configure.ini named by the uninstall string", [QX, "-show"], 0,
         prep=[("file", "%PROGRAMFILES%\\Qx Install\\configure.ini",
                b"[userdata]\r\npath=  C:\\ProgramData\\Qx Data  \r\n"),
               ("uninstall", "C:\\Program Files\\Qx Install\\uninstall.exe")],
         product="Qx Data", remembered=QX, files={MEMORY: ABSENT}),
    case("configure.ini in the program files folder without uninstall string", [QX, "-show"], 0,
         prep=[("file", "%PROGRAMFILES%\\" + PRODUCT + "\\configure.ini",
                b"[userdata]\r\npath=Custom Data\r\n")],
         product="Custom Data", remembered=QX, files={MEMORY: ABSENT}),
    case("quoted uninstall string falls back to program files", [QX, "-show"], 0,
         prep=[("file", "%PROGRAMFILES%\\Qx Install\\configure.ini", b"[userdata]\r\npath=Wrong\r\n"),
               ("file", "%PROGRAMFILES%\\" + PRODUCT + "\\configure.ini",
                b"[userdata]\r\npath=Right\r\n"),
               ("uninstall", '"C:\\Program Files\\Qx Install\\uninstall.exe"')],
         product="Right", remembered=QX, files={MEMORY: ABSENT}),
    case("load seeds a missing settings file from the install folder's default folder",
         [QX, ASSIGN], 0, remembered=QX,
         prep=[("file", "%PROGRAMFILES%\\" + PRODUCT + "\\default\\save.ini", SEED_SAVE_INI)],
         files={printer_folder(QX) + "\\save.ini": SEED_SAVE_INI,
                printer_folder(QX) + "\\image.ini": ABSENT}),
    case("blank folder name in configure.ini gives the default name", [QX, "-show"], 0,
         prep=[("file", "%PROGRAMFILES%\\" + PRODUCT + "\\configure.ini", b"[userdata]\r\npath=   \r\n")],
         remembered=QX),

    # ---- bad input: nothing outside the product's folders ------------------
    case("10,000 characters of one letter", ["A" * LONG], 1, files=NO_MEMORY),
    case("10,000 characters after show", ["-show", "x" * LONG], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED}),
    key_case("10,000-character value is cut", [QX, "save.folder=" + "v" * LONG],
             {"save.ini": {("save", "folder"): "v" * 239 + "\\"}}),
    case("10,000 characters of separators and quotes", ["\\..\"=.-/ " * (LONG // 10)], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED, printer_folder(QX): NO_FILES}),
    case("surrogate pairs cut at 259 characters", [QX, "-show", "\U0001F4E0" * 200], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED}),
    case("printer name climbing out with backslashes", ["..\\..\\..\\..\\Escape", ASSIGN], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED, printer_folder(QX): NO_FILES}),
    case("printer name climbing out with slashes", ["../../../../Escape", "-show"], 1,
         files=NO_MEMORY),
    # Local printer names cannot hold backslashes on Windows; slashes, dots
    # and colons they can. Such a name still passes the driver check and is
    # remembered, but no settings file may be written for it anywhere: the
    # assignment saves, so a path that led out of the folder would show.
    case("installed product printer named with dots and backslashes", ["..\\..\\..\\Escape", SAVING], 0,
         prep=[("printer", "..\\..\\..\\Escape", "qxfax.gpd", {})], remembered="..\\..\\..\\Escape",
         only={"wine": "the emulated spooler refuses backslashes in local printer names, as Windows "
                       "does; Wine's accepts them"}),
    case("installed product printer named with dots and slashes", ["../../../Escape", SAVING], 0,
         prep=[("printer", "../../../Escape", "qxfax.gpd", {})], remembered="../../../Escape"),
    case("installed product printer named two dots", ["..", SAVING], 0,
         prep=[("printer", "..", "qxfax.gpd", {})], remembered=".."),
    case("installed product printer ending in two dots", ["Qx/..", SAVING], 0,
         prep=[("printer", "Qx/..", "qxfax.gpd", {})], remembered="Qx/.."),
    # Windows drops a folder name's trailing full stops and blanks: "Qx Fax."
    # would write into the folder of "Qx Fax", so it gets no folder either.
    case("installed product printer ending in a full stop", ["Qx Fax.", SAVING], 0,
         prep=[("printer", "Qx Fax.", "qxfax.gpd", {})], remembered="Qx Fax."),
    case("installed product printer named like a drive", ["C:Escape", SAVING], 0,
         prep=[("printer", "C:Escape", "qxfax.gpd", {})], remembered="C:Escape"),
    case("installed product printer named like a file stream", ["Qx Fax:Zone", SAVING], 0,
         prep=[("printer", "Qx Fax:Zone", "qxfax.gpd", {})], remembered="Qx Fax:Zone"),
    case("installed product printer with nested folders", ["Qx/Sub Fax", ASSIGN], 0,
         prep=[("printer", "Qx/Sub Fax", "qxfax.gpd", {})], remembered="Qx/Sub Fax",
         files={printer_folder("Qx\\Sub Fax"): FOLDER}),

    # ---- setting keys ----------------------------------------------------------
    key_case("integer key", [QX, "image.qfactor=90"], {"image.ini": {("image", "qfactor"): "90"}}),
    key_case("key in capitals", [QX, "IMAGE.QFACTOR=90"], {"image.ini": {("image", "qfactor"): "90"}}),
    key_case("a settings file held open by another program keeps its bytes", [QX, "image.qfactor=90"],
             {"image.ini": {("image", "qfactor"): "90"}}, held=[in_printer("save.ini")]),
    key_case("the file a key changes is held open by another program", [QX, "image.qfactor=90"],
             {}, held=[in_printer("image.ini")]),
    key_case("8-bit key keeps the low 8 bits", [QX, "tiff.compression=259"],
             {"image.ini": {("image", "compression"): "3"}}),
    key_case("file code 2 is record code 5, which needs true colour", [QX, "jpeg.fileformat=2"],
             {"image.ini": {("image", "fileformat"): "2", ("image", "imagecolor"): "3"}}),
    key_case("integer outside its range is normalised at the save", [QX, "rotate.angle=45"],
             {"advimage.ini": {("rotate", "angle"): "0"}}),
    key_case("second name of a key", [QX, "general.opacity=300"],
             {"general.ini": {("general", "opacity"): "44"}}),
    key_case("key stored under another name", [QX, "general.bStartDocFolder=1"],
             {"general.ini": {("general", "startdocfilename"): "1"}}),
    key_case("decimal key with four decimals", [QX, "scaling.horizontal=2.5"],
             {"advimage.ini": {("scale", "horizontal"): "2.5000"}}),
    key_case("decimal with a comma reads up to the comma", [QX, "scaling.vertical=2,5"],
             {"advimage.ini": {("scale", "vertical"): "2.0000"}}),
    key_case("text key", [QX, "app.name=C:\\Tools\\post it.exe"],
             {"app.ini": {("application", "name"): "C:\\Tools\\post it.exe"}}),
    key_case("text file naming a folder gets the name document", [QX, "text.file=D:\\Text\\"],
             {"text.ini": {("text", "file"): "D:\\Text\\document"}}),
    key_case("orientation key", [QX, "landscape.angle=270"],
             {"orientation.ini": {("landscape", "angle"): "270"}}),
    # A folder is stored with its final backslash, as every run reads it.
    key_case("new save folder", [QX, "save.folder=E:\\Scans"],
             {"save.ini": {("save", "folder"): "E:\\Scans\\"}}),
    key_case("save folder equal apart from case changes nothing", [QX, "save.folder=d:\\FAXES\\"], {}),
    key_case("save folder without its final backslash is the same folder", [QX, "save.folder=D:\\Faxes"],
             {}),
    key_case("empty save folder changes nothing", [QX, "save.folder="], {}),
    key_case("event key writes event.ini at once", [QX, "event.startdoc=C:\\Tools\\start.exe"], {},
             extra_files={in_printer("event.ini"):
                          ini_bytes([("event", [("startdoc", "C:\\Tools\\start.exe")])])}),
    key_case("message key stores the integer", [QX, "message.msgtype=2x"], {},
             extra_files={in_printer("message.ini"): ini_bytes([("message", [("msgtype", "2")])])}),
    key_case("hideui with an empty value", [QX, "general.hideui="],
             {"general.ini": settings_file("general.ini", added={"general": [("hideui", "")]})}),
    key_case("hideui text as given", [QX, "general.hideui=save,proginfo"],
             {"general.ini": settings_file("general.ini",
                                           added={"general": [("hideui", "save,proginfo")]})}),
    key_case("stsdialogpos keeps all 30 characters in the file",
             [QX, "general.stsdialogpos=" + STSDIALOGPOS],
             {"general.ini": settings_file("general.ini",
                                           added={"general": [("stsdialogpos", STSDIALOGPOS)]})}),
    key_case("sentinel template without a file: ANSI", [QX, "general.sentineltemplate=" + TEMPLATE],
             {}, extra_files={TEMPLATE_FILE: TEMPLATE.encode("cp1252")}),
    key_case("sentinel template in UTF-16LE stays UTF-16LE",
             [QX, "general.sentineltemplate=" + TEMPLATE], {},
             extra_prep=[("file", TEMPLATE_FILE, "\ufeffold".encode("utf-16-le"))],
             extra_files={TEMPLATE_FILE: "\ufeff".encode("utf-16-le") + TEMPLATE.encode("utf-16-le")}),
    key_case("sentinel template in UTF-16BE stays UTF-16BE",
             [QX, "general.sentineltemplate=" + TEMPLATE], {},
             extra_prep=[("file", TEMPLATE_FILE, "\ufeffold".encode("utf-16-be"))],
             extra_files={TEMPLATE_FILE: "\ufeff".encode("utf-16-be") + TEMPLATE.encode("utf-16-be")}),
    key_case("sentinel template in UTF-8 stays UTF-8",
             [QX, "general.sentineltemplate=" + TEMPLATE], {},
             extra_prep=[("file", TEMPLATE_FILE, "\ufeffold".encode("utf-8"))],
             extra_files={TEMPLATE_FILE: "\ufeff".encode("utf-8") + TEMPLATE.encode("utf-8")}),
    key_case("copy.ini leaves every file alone", [QX, "copy.ini=anything"], {},
             replace={"orientation.ini": BARE_ORIENTATION}),
    key_case("key spelled with a literal %d matches no row", [QX, "watermark.watermark_%d.type=1"],
             {}, replace={"orientation.ini": BARE_ORIENTATION}),
    key_case("key with a trailing letter matches no row", [QX, "image.qfactors=1"],
             {}, replace={"orientation.ini": BARE_ORIENTATION}),
]

# ---- the settings store seen through the files ---------------------------------
NEUTRAL = "landscape.angle=90"   # saves, changes no value
DEFAULT_SAVE_INI = "%PROGRAMFILES%\\" + PRODUCT + "\\default\\save.ini"
IMG, GEN, ADV = "image", "general", "scale"

# A save writes back what the load normalised: (case, file, values the file
# holds, values the save writes back; {} = the file is left alone).
STORED_AND_SAVED = [
    ("file code 5 with true colour is saved as greyscale", "image.ini",
     {(IMG, "fileformat"): "5", (IMG, "imagecolor"): "3"}, {(IMG, "imagecolor"): "2"}),
    ("file code 2 with monochrome is saved as true colour", "image.ini",
     {(IMG, "fileformat"): "2"}, {(IMG, "imagecolor"): "3"}),
    ("file code 1, monochrome: RLE8 becomes CCITT G4", "image.ini",
     {(IMG, "compression"): "20"}, {(IMG, "compression"): "2"}),
    ("file code 1, greyscale: CCITT G3 becomes PackBits", "image.ini",
     {(IMG, "imagecolor"): "2", (IMG, "compression"): "1"}, {(IMG, "compression"): "3"}),
    ("file code 1, true colour keeps JPEG", "image.ini",
     {(IMG, "imagecolor"): "3", (IMG, "compression"): "5"}, {}),
    ("file code 0, greyscale: PackBits becomes RLE8", "image.ini",
     {(IMG, "fileformat"): "0", (IMG, "imagecolor"): "2", (IMG, "compression"): "3"},
     {(IMG, "compression"): "20"}),
    ("file code 0, true colour keeps Deflate", "image.ini",
     {(IMG, "fileformat"): "0", (IMG, "imagecolor"): "3", (IMG, "compression"): "4"}, {}),
    ("unknown file code 9 reads as 1 on both sides of the comparison", "image.ini",
     {(IMG, "fileformat"): "9"}, {}),
    ("opacity below 30", "general.ini", {(GEN, "opacity"): "10"}, {(GEN, "opacity"): "30"}),
    ("opacity -1 keeps its low 8 bits and is capped at 100", "general.ini",
     {(GEN, "opacity"): "-1"}, {(GEN, "opacity"): "100"}),
    ("negative file number is saved at the cap, -16", "save.ini",
     {("save", "filenameindex"): "-5"}, {("save", "filenameindex"): "-16"}),
    ("file number at the cap stays", "save.ini", {("save", "filenameindex"): "-16"}, {}),
    ("scale factors of type 1 are held between 1.0 and 3.0", "advimage.ini",
     {(ADV, "horizontal"): "0.5", (ADV, "vertical"): "7"},
     {(ADV, "horizontal"): "1.0000", (ADV, "vertical"): "3.0000"}),
    ("scale factors of type 2 are kept", "advimage.ini",
     {(ADV, "type"): "2", (ADV, "horizontal"): "0.5000", (ADV, "vertical"): "7.0000"}, {}),
    ("rotate angle 360 is saved as 0", "advimage.ini", {("rotate", "angle"): "360"},
     {("rotate", "angle"): "0"}),
    ("rotate angle 180 stays", "advimage.ini", {("rotate", "angle"): "180"}, {}),
    ("text file naming a folder is saved with the name document", "text.ini",
     {("text", "file"): "D:\\out\\"}, {("text", "file"): "D:\\out\\document"}),
    ("text file without a final backslash stays", "text.ini", {("text", "file"): "D:\\out"}, {}),
]

CASES += [
    key_case("stored values: " + name, [QX, NEUTRAL],
             {f: {**stored, **saved}} if saved else {},
             replace={f: settings_file(f, stored)})
    for name, f, stored, saved in STORED_AND_SAVED
] + [
    key_case("true colour from the command line moves CCITT G4 to PackBits", [QX, "image.imagecolor=3"],
             {"image.ini": {(IMG, "imagecolor"): "3", (IMG, "compression"): "3"}}),
    key_case("unknown file code 9 is written back as 1 with the next change", [QX, "image.qfactor=90"],
             {"image.ini": {(IMG, "fileformat"): "1", (IMG, "qfactor"): "90"}},
             replace={"image.ini": settings_file("image.ini", {(IMG, "fileformat"): "9"})}),
    key_case("file number above the cap is saved as -16", [QX, "save.filenameindex=4294967290"],
             {"save.ini": {("save", "filenameindex"): "-16"}}),
    key_case("scale factor above 3.0 is saved as 3.0", [QX, "scaling.vertical=7"],
             {"advimage.ini": {(ADV, "vertical"): "3.0000"}}),
    key_case("scale factor that normalises back to the file's leaves advimage.ini alone",
             [QX, "scaling.horizontal=0.5"], {}),
    key_case("rotate angle 180 from the command line", [QX, "rotate.angle=180"],
             {"advimage.ini": {("rotate", "angle"): "180"}}),
    key_case("every save writes orientation.ini", [QX, "image.qfactor=90"],
             {"image.ini": {(IMG, "qfactor"): "90"}, "orientation.ini": settings_file("orientation.ini")},
             replace={"orientation.ini": BARE_ORIENTATION}),
    case("first save on a printer without files writes nine files in UTF-16LE", [QX, "save.folder=D:\\Faxes\\"],
         0, remembered=QX,
         files=dict({in_printer(f): settings_file(f) for f in SETTINGS_FILES},
                    **{in_printer("event.ini"): ABSENT, in_printer("message.ini"): ABSENT})),
    case("a save keeps the ANSI encoding of a file seeded from the default folder",
         [QX, "save.folder=E:\\B\u00fcro"], 0, remembered=QX,
         prep=[("file", DEFAULT_SAVE_INI, b"[save]\r\nfolder=D:\\Faxes\\\r\nfilename=fax\r\n")],
         files=dict({in_printer(f): settings_file(f) for f in SETTINGS_FILES},
                    **{DEFAULT_SAVE_INI: UNTOUCHED,
                       in_printer("save.ini"): ("[save]\r\nfolder=E:\\B\u00fcro\\\r\nfilename=fax\r\n"
                                                "basefilename=[%DocName]\r\nfilenameindex=1\r\n"
                                                "filexistact=1\r\npopupdialog=2\r\n").encode("cp1252")})),
    key_case("read-only image.ini with the read-only marker keeps its bytes", [QX, "image.qfactor=90"], {},
             extra_prep=[("file", in_printer("readonly.ini"), b""), ("readonly", in_printer("image.ini"))],
             only={"linux": "Wine keeps the read-only attribute as Unix permissions, which the root user "
                            "the Wine runs use ignores: the save writes image.ini"}),
    key_case("read-only image.ini without the marker is released and rewritten", [QX, "image.qfactor=90"],
             {}, extra_prep=[("readonly", in_printer("image.ini"))],
             extra_files={in_printer("image.ini"):
                          writable(settings_file("image.ini", {(IMG, "qfactor"): "90"}))}),
]

# Every setting key of the settings store, one row each (key_cases.py).
from key_cases import KEY_CASES  # noqa: E402
CASES += KEY_CASES
# The watermark keys and watermark.ini (watermark_cases.py).
from watermark_cases import WATERMARK_CASES  # noqa: E402
CASES += WATERMARK_CASES

# The e-mail keys and their files (email_cases.py).
from email_cases import EMAIL_CASES  # noqa: E402
CASES += EMAIL_CASES

# The device-mode and printer-redirection keys (device_redirect_cases.py).
from device_redirect_cases import DEVICE_REDIRECT_CASES  # noqa: E402
CASES += DEVICE_REDIRECT_CASES

# The printer description keys and the description file (gpd_cases.py).
from gpd_cases import GPD_CASES  # noqa: E402
CASES += GPD_CASES

# The run's log lines and JSON report (report_cases.py).
from report_cases import REPORT_CASES  # noqa: E402
CASES += REPORT_CASES
