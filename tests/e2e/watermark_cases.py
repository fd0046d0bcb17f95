"""The watermark keys end to end: watermark.ini as the runs write it.

Every case runs one key on the standard printer with its settings files in
place (key_case of cases.py: the core files stay untouched) and checks the
whole of watermark.ini afterwards: UTF-16LE with byte-order mark, the ten
sections watermark_1 to watermark_10 with their fourteen keys in the
writer's order, plus whatever else the file held before.

Tables:
  KEY_ROWS         every watermark key once, on a printer without the file
  STYLE_ROWS       style values and the text written back
  COLOR_ROWS       colour values and the text written back
  the rest         rules at the next load, the automatic colour and the
                   order of keys, the angle of tiled images, sections and
                   keys the writer does not know

Import through cases.py (which appends WATERMARK_CASES to CASES).
missing_keys() lists the watermark keys of the key reference and of the key
table in the source that KEY_ROWS lacks; run_e2e.py reports them.
"""

from cases import QX, in_printer, key_case, prep_settings
import key_cases

WATERMARK_INI = in_printer("watermark.ini")
KEYS = ("enable", "displayname", "type", "watermark", "pagerange", "font", "size", "opacity",
        "position", "style", "color", "offsetx", "offsety", "angle")
# A watermark with the values a printer without watermark.ini starts from.
DEFAULT = {"enable": "0", "displayname": "", "type": "0", "watermark": "", "pagerange": "",
           "font": "", "size": "10", "opacity": "100", "position": "6", "style": "",
           "color": "0, 0, 0", "offsetx": "0", "offsety": "0", "angle": "0"}


def section_text(number, values):
    return "[watermark_%d]\r\n" % number + "".join("%s=%s\r\n" % (k, values[k]) for k in KEYS)


def utf16(text):
    return ("\ufeff" + text).encode("utf-16-le")


def watermark_file(changes=None, head="", tail="", base=None):
    """The file the writer makes: head, then the ten sections (base values,
    DEFAULT unless given, changed by {number: {key: text}}), then tail."""
    changes = changes or {}
    base = base or {}
    sections = "".join(section_text(n, {**DEFAULT, **base.get(n, {}), **changes.get(n, {})})
                       for n in range(1, 11))
    return utf16(head + sections + tail)


# Windows, and so the emulated machine, writes a value as given; Wine's
# profile writer drops the blanks at its end when it creates the key or the
# key already holds the value but for those blanks (seen with Wine 8; see
# tests/contract/profile_write_test.cpp), so the style texts "bold, " and
# "tile " of these cases end without their blank there.
TRAILING_BLANK = ("Wine's profile writer drops the blanks at the end of a value it creates or "
                  "leaves unchanged: a style text such as \"bold, \" or \"tile \" ends without "
                  "its last blank")


def wine_layout(data):
    """The file as Wine's profile writer leaves it: no blanks before a line end."""
    text = data.decode("utf-16-le")
    while " \r\n" in text:
        text = text.replace(" \r\n", "\r\n")
    return text.encode("utf-16-le")


def watermark_case(name, assignment, expected, before=None):
    """One run of key=value; watermark.ini holds `expected` afterwards.
    `before` is the file's bytes before the run (none: no file). Where Wine
    writes other bytes (values ending in blanks), two cases: the exact bytes
    on the emulated machine, Wine's layout under Wine."""
    prep = [("file", WATERMARK_INI, before)] if before is not None else []
    args = [QX, assignment]
    if wine_layout(expected) == expected:
        return [key_case(name, args, {}, extra_prep=prep, extra_files={WATERMARK_INI: expected})]
    return [key_case(name, args, {}, extra_prep=prep, extra_files={WATERMARK_INI: expected},
                     only={"linux": TRAILING_BLANK}),
            key_case(name + " (Wine's layout)", args, {}, extra_prep=prep,
                     extra_files={WATERMARK_INI: wine_layout(expected)}, only={"wine": TRAILING_BLANK})]


# ---- every key once ----------------------------------------------------------
# (key, value, {number: {ini key: text}}) on a printer without watermark.ini.
KEY_ROWS = [
    ("watermark.watermark_%d.type", ("1", "1"), {1: {"type": "1"}}),
    ("watermark.watermark_%d.enable", ("2", "1"), {2: {"enable": "1"}}),
    ("watermark.watermark_%d.displayname", ("3", "Received stamp"), {3: {"displayname": "Received stamp"}}),
    ("watermark.watermark_%d.watermark", ("4", "C:\\Stamps\\logo 1.bmp"),
     {4: {"watermark": "C:\\Stamps\\logo 1.bmp"}}),
    ("watermark.watermark_%d.font", ("5", "Courier New"), {5: {"font": "Courier New"}}),
    ("watermark.watermark_%d.pagerange", ("6", "1-3,7"), {6: {"pagerange": "1-3,7"}}),
    # Out of range: written as the next load reads it.
    ("watermark.watermark_%d.size", ("7", "2"), {7: {"size": "8"}}),
    ("watermark.watermark_%d.opacity", ("8", "-1"), {8: {"opacity": "100"}}),
    ("watermark.watermark_%d.angle", ("9", "45"), {9: {"angle": "45"}}),
    ("watermark.watermark_%d.position", ("10", "11"), {10: {"position": "10"}}),
    ("watermark.watermark_%d.offsetx", ("1", "-25"), {1: {"offsetx": "-25"}}),
    ("watermark.watermark_%d.offsety", ("2", "30px"), {2: {"offsety": "30"}}),
    ("watermark.watermark_%d.color", ("3", "255, 0, 0"), {3: {"color": "255, 0, 0"}}),
    ("watermark.watermark_%d.style", ("4", "BOLD Italic"), {4: {"style": "bold, italic, "}}),
]
ROW_KEYS = [row[0] for row in KEY_ROWS] + ["watermark.enable"]


def key_row_case(row):
    key, (number, value), changes = row
    assignment = key.replace("%d", number) + "=" + value
    return watermark_case("watermark key " + assignment, assignment, watermark_file(changes))


STYLE_ROWS = [
    ("capitals", "BOLD, ITALIC", "bold, italic, "),
    ("bold and tile", "bold tile", "tile "),
    ("tile-x", "tile-x", "tile-x "),
    ("tile-y", "Tile-Y", "tile-y "),
    ("stretchedtowidth is tested after tile-y", "stretchedtowidth,tile-y", "stretchedtowidth "),
    ("stretchedtofit before tile", "stretchedtofit tile", "stretchedtofit "),
    ("stretchedtoheight", "StretchedToHeight", "stretchedtoheight "),
    ("writethru alone", "writethru", "writethru"),
    ("writethru and bold", "writethru;bold", "bold, writethru"),
    ("all four flags", "strikeout underline italic bold", "bold, italic, underline, strikeout, "),
]

COLOR_ROWS = [
    ("commas", "255,0,0", "255, 0, 0"),
    ("blanks", "255 0 0", "255, 0, 0"),
    ("out of range and a minus sign", "300, 20, -5", "0, 20, 5"),
    ("hexadecimal", "#FF0000", "0, 0, 0"),
    ("one component", "7", "7, 0, 0"),
    ("auto on a text watermark", "auto", "0, 0, 0"),
    ("empty on a text watermark", "", "0, 0, 0"),
]

# Values out of range, as a hand or an earlier run left them.
OUT_OF_RANGE = {1: {"type": "5", "size": "2", "opacity": "-1", "position": "11", "angle": "400"},
                2: {"size": "401", "opacity": "101", "position": "-1", "angle": "-1"}}
BROUGHT_IN = {1: {"type": "0", "size": "8", "opacity": "100", "position": "10", "angle": "360"},
              2: {"size": "400", "opacity": "100", "position": "10", "angle": "360"}}
IMAGES = {1: {"type": "1"}, 2: {"type": "1"}}
TILED = {1: {"type": "1", "style": "tile ", "angle": "45"},
         2: {"type": "1", "style": "tile-x ", "angle": "45"},
         3: {"type": "0", "style": "tile ", "angle": "45"}}
MASTER = "[watermark]\r\nenable=1\r\n"
ELEVENTH = "[watermark_11]\r\nenable=1\r\nsize=77\r\nstyle=bold,\r\n"
# Keys the writer does not know, inside sections it writes.
UNKNOWN_KEY = {4: {"note": "kept"}}


def with_extra_key(changes=None):
    """watermark_file with a key `note` after angle in section 4."""
    data = watermark_file(changes).decode("utf-16-le")
    data = data.replace("[watermark_4]", "@", 1)
    head, rest = data.split("@", 1)
    end = rest.index("angle=")
    end = rest.index("\r\n", end) + 2
    return (head + "[watermark_4]" + rest[:end] + "note=kept\r\n" + rest[end:]).encode("utf-16-le")


CASE_GROUPS = (
    [key_row_case(row) for row in KEY_ROWS]
    + [watermark_case("watermark.enable on a printer without the file", "watermark.enable=1",
                      utf16(MASTER)),
       watermark_case("watermark.enable keeps the ten sections", "watermark.enable=0",
                      watermark_file(head="[watermark]\r\nenable=0\r\n"),
                      before=watermark_file(head=MASTER))]
    + [watermark_case("watermark style: " + name, "watermark.watermark_2.style=" + value,
                      watermark_file({2: {"style": written}}))
       for name, value, written in STYLE_ROWS]
    + [watermark_case("watermark colour: " + name, "watermark.watermark_2.color=" + value,
                      watermark_file({2: {"color": written}}))
       for name, value, written in COLOR_ROWS]
    + [
        watermark_case("watermark rules apply at the next load", "watermark.watermark_3.enable=1",
                       watermark_file({**BROUGHT_IN, 3: {"enable": "1"}}),
                       before=watermark_file(OUT_OF_RANGE)),
        watermark_case("watermark colour auto on an image", "watermark.watermark_2.color=auto",
                       watermark_file({2: {"color": ""}}, base=IMAGES),
                       before=watermark_file(base=IMAGES)),
        watermark_case("watermark colour empty on an image", "watermark.watermark_1.color=",
                       watermark_file({1: {"color": ""}}, base=IMAGES),
                       before=watermark_file(base=IMAGES)),
        # Colour auto set while the entry was a text left it black; making it
        # an image afterwards keeps black.
        watermark_case("watermark type after colour auto keeps black", "watermark.watermark_1.type=1",
                       watermark_file({1: {"type": "1"}}), before=watermark_file()),
        # An image whose colour is empty loads as the automatic colour and is
        # written back empty.
        watermark_case("watermark empty colour of an image stays automatic",
                       "watermark.watermark_5.enable=1",
                       watermark_file({5: {"enable": "1"}}, base={2: {"type": "1", "color": ""}}),
                       before=watermark_file(base={2: {"type": "1", "color": ""}})),
        watermark_case("watermark tiled image loses its angle", "watermark.watermark_4.enable=1",
                       watermark_file({1: {"angle": "0"}, 4: {"enable": "1"}}, base=TILED),
                       before=watermark_file(base=TILED)),
        watermark_case("watermark eleventh section and the master switch left alone",
                       "watermark.watermark_10.size=12",
                       watermark_file({10: {"size": "12"}}, head=MASTER, tail=ELEVENTH),
                       before=watermark_file(head=MASTER, tail=ELEVENTH)),
        watermark_case("watermark number 11 matches no key", "watermark.watermark_11.size=12",
                       watermark_file(tail=ELEVENTH), before=watermark_file(tail=ELEVENTH)),
        watermark_case("watermark unknown key in a section stays", "watermark.watermark_4.font=Verdana",
                       with_extra_key({4: {"font": "Verdana"}}), before=with_extra_key()),
        watermark_case("watermark text outside the ANSI code page",
                       "watermark.watermark_1.watermark=\u793e\u5916\u79d8 \u2014 \u00c9t\u00e9",
                       watermark_file({1: {"watermark": "\u793e\u5916\u79d8 \u2014 \u00c9t\u00e9"}})),
    ]
)
WATERMARK_CASES = [row for group in CASE_GROUPS for row in group]


# ---- parity of the two builds (parity.py) --------------------------------------

NON_ANSI = "\u793e\u5916\u79d8 \u2014 \u00c9t\u00e9"
PARITY_SEQUENCES = [
    {"name": "watermark keys in a row on a printer without watermark.ini",
     "prep": prep_settings(),
     "runs": [[QX, "watermark.watermark_3.size=20"], [QX, "watermark.enable=1"],
              [QX, "watermark.watermark_1.style=BOLD italic writethru"],
              [QX, "watermark.watermark_1.color=auto"], [QX, "watermark.watermark_2.type=1"],
              [QX, "watermark.watermark_2.color=auto"], [QX, "watermark.watermark_2.style=tile"],
              [QX, "watermark.watermark_2.angle=45"], [QX, "watermark.watermark_5.watermark=" + NON_ANSI],
              [QX, "watermark.watermark_1.size=2"], [QX, "watermark.watermark_10.color=300;20;-5"],
              [QX, "watermark.watermark_4.enable=1"]],
     "layout": {"watermark.ini": TRAILING_BLANK}},
    {"name": "watermark keys on a file with other sections and keys",
     "prep": prep_settings() + [("file", WATERMARK_INI,
                                 with_extra_key() + ELEVENTH.encode("utf-16-le"))],
     "runs": [[QX, "watermark.watermark_4.font=Verdana"], [QX, "watermark.enable=0"],
              [QX, "watermark.watermark_11.size=5"], [QX, "watermark.watermark_4.style=tile-y"]]},
    {"name": "watermark master switch first, then the entries",
     "prep": prep_settings(),
     "runs": [[QX, "watermark.enable=1"], [QX, "watermark.watermark_1.displayname=First"],
              [QX, "watermark.watermark_1.offsetx=-10"]]},
]


# ---- completeness -----------------------------------------------------------

def missing_keys(reference=key_cases.KEY_REFERENCE, source=key_cases.KEY_TABLE):
    """Watermark keys of the key reference and the source table without a row."""
    wanted = (key_cases.reference_keys(key_cases.read_text(reference))
              | key_cases.table_keys(key_cases.read_text(source)))
    have = {k.casefold() for k in ROW_KEYS}
    return sorted(k for k in wanted if k.startswith("watermark.") and k.casefold() not in have)
