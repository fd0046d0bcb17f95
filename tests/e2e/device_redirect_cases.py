"""End-to-end cases of the device-mode keys (printer.8.*, printer.9.*) and
the printer-redirection keys (printerredirection.*).

Device modes: every case first sets the members the keys touch to BASE at
both levels of its printer (dmFields only DM_FORMNAME, so the bit a key adds
shows), runs one key and reads the device modes back with `ovrixemu
devmode`. Under Wine both levels are one device mode: the cases that show a
level left alone, and the printer without per-user device mode, hold on the
emulated machine only and are reported as known platform differences there.

Redirection: printerredirection.ini in the printer folder, as the writer
leaves it (UTF-16LE; copies and fit, then printer_1 to printer_10).

Import this module through cases.py (which appends DEVICE_REDIRECT_CASES to
CASES), not on its own. missing_keys() lists the keys of these families in
the key reference and the source table that have no row in KEY_ROWS.
"""

from cases import (NO_DEVMODE, QX, PLAIN, SETTINGS_FILES, UNCHANGED, UNTOUCHED, case, in_printer,
                   ini_bytes, key_case, prep_settings)
import key_cases

FAMILIES = ("printer.8.", "printer.9.", "printerredirection.")

# ---- device modes -------------------------------------------------------------

DM_FORMNAME, DM_ORIENTATION, DM_PAPERSIZE, DM_PRINTQUALITY, DM_COLOR = \
    0x10000, 0x1, 0x2, 0x400, 0x800
BASE = {"dmFields": DM_FORMNAME, "dmOrientation": 1, "dmPaperSize": 9, "dmPrintQuality": 200,
        "dmYResolution": 200, "dmColor": 1}
SHARED_LEVELS = ("Wine keeps one device mode per printer for levels 8 and 9: a change at one "
                 "level shows at the other")
NO_PER_USER = "Wine answers level 9 with the printer's level-8 device mode, never with none"
STANDARD_USER = ("a user without administrator rights exists on the emulated machine only; "
                 "Wine's spooler checks no access rights")
NO_USER_PRINTER = "Qx Personal-less"


def shown(members):
    """Members as `ovrixemu devmode` prints them."""
    out = dict(members)
    out["dmFields"] = "0x%08x" % out["dmFields"]
    return out


def base_prep(printer=QX, levels=(8, 9)):
    return [("devmode", printer, level, shown(BASE)) for level in levels]


def changed(bit, **members):
    return shown(dict(BASE, dmFields=BASE["dmFields"] | bit, **members))


def devmode_case(name, key, value, want8, want9, printer=QX, **fields):
    """A run of one device-mode key on a printer with its settings files in
    place (none changes; the save still writes orientation.ini) and both
    levels at BASE."""
    devmodes = {}
    if want8 is not None:
        devmodes[(printer, 8)] = want8
    if want9 is not None:
        devmodes[(printer, 9)] = want9
    args = [printer, key + "=" + value]
    if printer == QX:
        return key_case(name, args, {}, extra_prep=base_prep(), devmodes=devmodes, **fields)
    files = {in_printer(f, printer): UNTOUCHED for f in SETTINGS_FILES}
    files[in_printer("orientation.ini", printer)] = UNCHANGED
    prep = fields.pop("prep", []) + prep_settings(printer) + base_prep(printer, levels=(8,))
    return case(name, args, 0, remembered=printer, files=files, prep=prep, devmodes=devmodes,
                **fields)


B = shown(BASE)

# (key, value, bit, changed members): accepted values, one row per key; only
# the key's own level is checked here (both levels are one under Wine).
DEVICE_ROWS = [
    ("printer.8.dmPaperSize", "118", DM_PAPERSIZE, {"dmPaperSize": 118}),
    ("printer.9.dmPaperSize", "1", DM_PAPERSIZE, {"dmPaperSize": 1}),
    ("printer.8.dmPrintQuality", "200x100", DM_PRINTQUALITY,
     {"dmPrintQuality": 200, "dmYResolution": 100}),
    ("printer.9.dmPrintQuality", "600 dpi x 600 dpi", DM_PRINTQUALITY,
     {"dmPrintQuality": 600, "dmYResolution": 600}),
    ("printer.9.dmColor", "2abc", DM_COLOR, {"dmColor": 2}),
    ("printer.9.dmOrientation", "2", DM_ORIENTATION, {"dmOrientation": 2}),
    ("printer.8.dmColor", "2", DM_COLOR, {"dmColor": 2}),
    ("printer.8.dmOrientation", "2", DM_ORIENTATION, {"dmOrientation": 2}),
]

# Values that change nothing at either level.
REFUSED = [
    ("printer.9.dmColor", "3"), ("printer.9.dmColor", "0"),
    ("printer.8.dmPaperSize", "0"), ("printer.8.dmPaperSize", "119"), ("printer.8.dmPaperSize", "-1"),
    ("printer.8.dmPrintQuality", "600"), ("printer.8.dmPrintQuality", "1200x1200"),
    ("printer.8.dmPrintQuality", "300x600"), ("printer.9.dmOrientation", "landscape"),
]


def device_cases():
    out = []
    for key, value, bit, members in DEVICE_ROWS:
        level = int(key.split(".")[1])
        want = changed(bit, **members)
        out.append(devmode_case("key %s=%s" % (key, value), key, value,
                                want if level == 8 else None, want if level == 9 else None))
    out += [devmode_case("refused value %s=%s changes nothing" % kv, kv[0], kv[1], B, B)
            for kv in REFUSED]
    out += [
        devmode_case("printer-wide key leaves the per-user defaults alone", "printer.8.dmOrientation",
                     "2", changed(DM_ORIENTATION, dmOrientation=2), B, only={"linux": SHARED_LEVELS}),
        devmode_case("per-user key leaves the printer-wide defaults alone", "printer.9.dmPrintQuality",
                     "150,150", B, changed(DM_PRINTQUALITY, dmPrintQuality=150, dmYResolution=150),
                     only={"linux": SHARED_LEVELS}),
        devmode_case("printer without per-user device mode: a level-9 key does nothing",
                     "printer.9.dmOrientation", "2", B, NO_DEVMODE, printer=NO_USER_PRINTER,
                     prep=[("printer", NO_USER_PRINTER, "qxfax.gpd", {"no_user_devmode": True})],
                     only={"linux": NO_PER_USER}),
        devmode_case("user without administrator rights: printer-wide key does nothing",
                     "printer.8.dmOrientation", "2", B, B, env={"OVRIXEMU_STANDARD_USER": "1"},
                     only={"linux": STANDARD_USER}),
        devmode_case("user without administrator rights still sets their own defaults",
                     "printer.9.dmOrientation", "2", B, changed(DM_ORIENTATION, dmOrientation=2),
                     env={"OVRIXEMU_STANDARD_USER": "1"}, only={"linux": STANDARD_USER}),
    ]
    return out


# ---- printer redirection --------------------------------------------------------

REDIRECTION = in_printer("printerredirection.ini")
GONE = "Gone Printer"
LISTING_FAULT = ("the failing printer listing is fault injection of the emulated machine "
                 "($OVRIXEMU_FAIL_PRINTER_LISTING)")
NO_CONNECTIONS = "Wine's spooler makes no printer connections"
SHARED_PLAIN = "\\\\server\\Plain Shared"


def redirection(copies="1", fit="1", targets=(), head=()):
    """printerredirection.ini as the writer leaves it: head keys of section
    printerredirection first (as an earlier file had them), then copies and
    fit, then the ten targets ((enable, name) for the first ones given)."""
    targets = list(targets) + [("0", "")] * (10 - len(targets))
    return ini_bytes([("printerredirection", list(head) + [("copies", copies), ("fit", fit)])] +
                     [("printer_%d" % (n + 1), [("enable", e), ("name", name)])
                      for n, (e, name) in enumerate(targets)])


def redirection_case(name, assignment, want, before=None, prep=(), **fields):
    extra = list(prep) + ([("file", REDIRECTION, before)] if before is not None else [])
    return key_case(name, [QX, assignment], {}, extra_prep=extra, extra_files={REDIRECTION: want},
                    **fields)


# One row per key: (key, value, the file the run leaves on a printer without one).
REDIRECTION_ROWS = [
    ("printerredirection.enable", "1", ini_bytes([("printerredirection", [("enable", "1")])])),
    ("printerredirection.fit", "0", redirection(fit="0")),
    ("printerredirection.copies", "75", redirection(copies="50")),
    ("printerredirection.printer_%d.enable", "1", redirection(targets=[("0", "")] * 9 + [("1", "")])),
    ("printerredirection.printer_%d.name", PLAIN, redirection(targets=[("0", ""), ("0", PLAIN)])),
]
ROW_KEYS = {"printerredirection.printer_%d.enable": "printerredirection.printer_10.enable",
            "printerredirection.printer_%d.name": "printerredirection.printer_2.name"}

CYRILLIC = "\u041f\u0435\u0447\u0430\u0442\u044c"


def redirection_cases():
    out = [redirection_case("key %s=%s" % (ROW_KEYS.get(key, key), value),
                            ROW_KEYS.get(key, key) + "=" + value, want)
           for key, value, want in REDIRECTION_ROWS]
    after_load = "printerredirection.printer_1.enable=0"
    out += [redirection_case("copies %s in the file load as %s" % (stored, loaded), after_load,
                             redirection(copies=loaded), before=redirection(copies=stored))
            for stored, loaded in (("0", "1"), ("75", "50"), ("-3", "50"), ("50", "50"))]
    out += [
        # A key's value goes through the checks of the load before it is
        # written, so the next key finds the file as this one left it.
        redirection_case("copies are bounded before they are written", "printerredirection.copies=-3",
                         redirection(copies="50")),
        redirection_case("a missing printer is cleared at the next load, with copies and fit of target 1",
                         "printerredirection.printer_3.enable=1",
                         redirection(targets=[("0", ""), ("1", PLAIN), ("1", "")], head=[("enable", "1")]),
                         before=redirection("5", "0", [("1", GONE), ("1", PLAIN)], head=[("enable", "1")])),
        redirection_case("a product printer as target is cleared at the next load",
                         "printerredirection.fit=0", redirection(fit="0", targets=[("0", ""), ("1", PLAIN)]),
                         before=redirection("2", "1", [("1", "qx FAX"), ("1", PLAIN)])),
        redirection_case("a name that is no printer clears its target at once",
                         "printerredirection.printer_2.name=" + GONE, redirection()),
        redirection_case("target names match without regard to case", "printerredirection.printer_1.enable=1",
                         UNCHANGED, before=redirection("4", "0", [("1", "PLAIN printer")])),
        redirection_case("blanks around a target name are dropped when read", "printerredirection.copies=4",
                         UNCHANGED, before=ini_bytes([("printerredirection", [("copies", "4"), ("fit", "1")])] +
                                                     [("printer_1", [("enable", "1"), ("name", "  " + PLAIN + "  ")])] +
                                                     [("printer_%d" % n, [("enable", "0"), ("name", "")])
                                                      for n in range(2, 11)])),
        redirection_case("a target name outside the code page is kept in UTF-16",
                         "printerredirection.printer_1.name=" + CYRILLIC,
                         redirection(targets=[("0", CYRILLIC)]),
                         prep=[("printer", CYRILLIC, "plain.gpd", {})]),
        redirection_case("a failing printer listing clears no missing target, but product printers",
                         "printerredirection.printer_3.enable=1",
                         redirection("3", "1", [("1", GONE), ("0", ""), ("1", "")]),
                         before=redirection("3", "1", [("1", GONE), ("1", QX)]),
                         env={"OVRIXEMU_FAIL_PRINTER_LISTING": "1"}, only={"linux": LISTING_FAULT}),
        redirection_case("a connected printer is a valid target", "printerredirection.printer_1.enable=1",
                         UNCHANGED, before=redirection(targets=[("1", SHARED_PLAIN)]),
                         prep=[("printer", SHARED_PLAIN, "plain.gpd", {"connection": True})],
                         only={"linux": NO_CONNECTIONS}),
    ]
    return out


def prefixed(prefix, rows):
    """Names under one prefix, so `run_e2e.py -k` selects a family."""
    for row in rows:
        row["name"] = prefix + row["name"]
    return rows


DEVICE_REDIRECT_CASES = (prefixed("device mode: ", device_cases()) +
                         prefixed("redirection: ", redirection_cases()))


# ---- parity --------------------------------------------------------------------
# Run by parity.py: the same commands on both builds give the same files.
PARITY_SEQUENCES = [
    {"name": "printer redirection keys in a row, a target dropped at the next load",
     # Settings files in place: a first save would write the user's name.
     "prep": prep_settings(),
     "runs": [[QX, "printerredirection.printer_1.name=" + PLAIN], [QX, "printerredirection.printer_1.enable=1"],
              [QX, "printerredirection.copies=75"], [QX, "printerredirection.fit=0"],
              [QX, "printerredirection.enable=1"], [QX, "printerredirection.printer_2.name=" + GONE],
              [QX, "printerredirection.printer_10.enable=1"], [QX, "printerredirection.printer_3.name=" + QX],
              [QX, "printer.9.dmOrientation=2"], [QX, "printerredirection.printer_4.name=" + CYRILLIC]]},
]


# ---- completeness ----------------------------------------------------------------

def missing_keys(reference=key_cases.KEY_REFERENCE, source=key_cases.KEY_TABLE):
    """Keys of these families in the key reference or the source table
    without a row here (letter case ignored, as the tool compares keys)."""
    wanted = (key_cases.reference_keys(key_cases.read_text(reference)) |
              key_cases.table_keys(key_cases.read_text(source)))
    have = {row[0].casefold() for row in DEVICE_ROWS + REDIRECTION_ROWS}
    return sorted(k for k in wanted if k.startswith(FAMILIES) and k.casefold() not in have)
