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
            the run and still has the same bytes) or NO_FILES (absent, or a
            folder that holds no file at any depth)
  remembered  shorthand: the memory file holds exactly this printer name
            (written as the tool writes a fresh one)
  default   the default printer expected after the run; without it the
            default printer must not change
  product   the product folder name the case expects (default qxpfaxprinter50)
  only      {backend: reason} when the case can hold on one backend only;
            on the other it is reported as a known platform difference
  pending   reason why the case cannot hold yet; it still runs: a failure
            is reported as pending (counted as skipped), a pass as a pass
            with a reminder to drop the mark

Whatever the case says, nothing may be created, changed or removed anywhere
in the machine's drive C (or, on the emulated machine, anywhere around it)
except at the paths its expectations name (and the folders above them).

Windows paths use placeholders resolved per backend: %APPDATA%,
%PROGRAMDATA%, %PROGRAMFILES%.
"""

ABSENT = "absent"
FOLDER = "folder"
NO_FILES = "no files"
UNCHANGED = "unchanged"

PRODUCT = "qxpfaxprinter50"
QX = "Qx Fax"
PLAIN = "Plain Printer"
CONNECTION = "\\\\faxserver\\Qx Shared"

MEMORY = "%APPDATA%\\" + PRODUCT + "\\ovrixcfg.ini"


def memory_bytes(name, encoding="cp1252"):
    """The memory file as the tool writes it fresh: ANSI, no byte-order mark."""
    return ("[configure]\r\nprintername=" + name + "\r\n").encode(encoding)


def printer_folder(name, product=PRODUCT):
    return "%APPDATA%\\" + product + "\\" + name


# ---- PREP STEPS ------------------------------------------------------------
# ("printer", name, data file, {"connection": bool})  install a printer
# ("remove", name)                                     remove a printer
# ("uninstall", text)                                  set the uninstall string
# ("setdefault", name)                                 make a printer the default
# ("file", windows path, bytes)                        write a file (folders made)
# ("folder", windows path)                             make a folder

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
ASSIGN = "image.fileformat=3"   # a real setting key; no key has a handler yet
# A default settings file as an installer ships it (UTF-16LE with a BOM).
SEED_SAVE_INI = "\ufeff[save]\r\nfolder=D:\\Faxes\r\nfilename=fax\r\n".encode("utf-16-le")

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
    case("connection to a shared product printer", [CONNECTION, "-show"], 0,
         remembered=CONNECTION,
         only={"linux": "Wine's spooler makes no printer connections"}),

    # ---- assignments (no key has a handler yet: nothing is saved) -----------
    case("assignment remembers the printer and changes no settings file", [QX, ASSIGN], 0,
         remembered=QX, files={printer_folder(QX): NO_FILES}),
    case("assignment makes the printer folder in the per-user data folder", [QX, ASSIGN], 0,
         remembered=QX, files={printer_folder(QX): FOLDER}),
    case("key that matches no row", [QX, "nosuch.key=1"], 0, remembered=QX,
         files={printer_folder(QX): NO_FILES}),
    case("blanks around the equals sign", [QX, "image.fileformat", "=", " 3 "], 0,
         remembered=QX, files={printer_folder(QX): NO_FILES}),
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
    case("10,000-character value is cut", [QX, "save.folder=" + "v" * LONG], 0,
         remembered=QX, files={printer_folder(QX): NO_FILES}),
    case("10,000 characters of separators and quotes", ["\\..\"=.-/ " * (LONG // 10)], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED, printer_folder(QX): NO_FILES}),
    case("surrogate pairs cut at 259 characters", [QX, "-show", "\U0001F4E0" * 200], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED}),
    case("printer name climbing out with backslashes", ["..\\..\\..\\..\\Escape", ASSIGN], 0,
         prep=[remember(QX)], files={MEMORY: UNCHANGED, printer_folder(QX): NO_FILES}),
    case("printer name climbing out with slashes", ["../../../../Escape", "-show"], 1,
         files=NO_MEMORY),
    # Local printer names cannot hold backslashes; slashes, dots and colons
    # they can. Such a name still passes the driver check and is remembered,
    # but it must not lead any file out of the product's folder.
    case("installed product printer named with dots and slashes", ["../../../Escape", ASSIGN], 0,
         prep=[("printer", "../../../Escape", "qxfax.gpd", {})], remembered="../../../Escape"),
    case("installed product printer named two dots", ["..", ASSIGN], 0,
         prep=[("printer", "..", "qxfax.gpd", {})], remembered=".."),
    case("installed product printer ending in two dots", ["Qx/..", ASSIGN], 0,
         prep=[("printer", "Qx/..", "qxfax.gpd", {})], remembered="Qx/.."),
    case("installed product printer named like a drive", ["C:Escape", ASSIGN], 0,
         prep=[("printer", "C:Escape", "qxfax.gpd", {})], remembered="C:Escape"),
    case("installed product printer named like a file stream", ["Qx Fax:Zone", ASSIGN], 0,
         prep=[("printer", "Qx Fax:Zone", "qxfax.gpd", {})], remembered="Qx Fax:Zone"),
    case("installed product printer with nested folders", ["Qx/Sub Fax", ASSIGN], 0,
         prep=[("printer", "Qx/Sub Fax", "qxfax.gpd", {})], remembered="Qx/Sub Fax",
         files={printer_folder("Qx\\Sub Fax"): FOLDER}),
]
