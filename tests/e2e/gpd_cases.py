"""End-to-end cases of the printer description keys (gpd.*).

Each case runs one gpd key on "Qx Fax", whose description file is its
driver's data file as the spooler installed it (QX_DESCRIPTION, a copy of
tests/fixtures/qxfax.gpd, or the bytes a prep step puts there). The
description expectation checks the whole file: every line of the template
comes through (markers filled in, lines ending in CR LF), except the feature
blocks the case names, which must offer the given options with the given
default and hold the given lines.

The "forms" field lists the spooler's user forms after the run ({name:
"WIDTHxHEIGHT"} in thousandths of a millimetre), as `ovrixemu forms` shows
them. Wine's spooler keeps no forms: under Wine the runner expects none and
reports the difference.

Import this module through cases.py (which appends GPD_CASES to CASES).
missing_keys() lists the gpd keys of the key reference and of the source
table that no case here runs; run_e2e.py reports them as a failure.
"""

import re

from cases import QX, QX_DESCRIPTION, description_fixture, key_case
from key_cases import KEY_REFERENCE, KEY_TABLE, read_text, reference_keys, table_keys

FIXTURE_NAME = "qxfax.gpd"

# The form sizes of the paper catalogue, in catalogue order, with their size
# as the spooler keeps it.
FORM_SIZES = [("A0", 841, 1189), ("A1", 594, 841), ("B0(ISO)", 1000, 1414),
              ("B0(JIS)", 1030, 1456), ("B1(ISO)", 707, 1000), ("B1(JIS)", 728, 1030),
              ("B2(ISO)", 500, 707), ("B2(JIS)", 515, 728), ("B3(ISO)", 353, 500),
              ("B3(JIS)", 364, 515), ("B4(JIS)", 257, 364), ("B5(JIS)", 182, 257),
              ("B6(ISO)", 125, 176), ("F sheet", 710, 1015), ("Square(64x64)", 64, 64),
              ("Square(128x128)", 128, 128), ("Square(256x256)", 256, 256),
              ("Square(512x512)", 512, 512)]


def forms(*names):
    sizes = {name: "%dx%d" % (w * 1000, h * 1000) for name, w, h in FORM_SIZES}
    return {name: sizes[name] for name in names}


ALL_FORMS = forms(*[name for name, _, _ in FORM_SIZES])


def lines_of(data, terminators=r"\r\n|\n\r|\r|\n"):
    """Lines as the description's line reader reads them: CR LF and LF CR
    are one terminator, a lone CR or LF another."""
    lines = re.split(terminators, data.decode("latin-1"))
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def braces(line):
    return line.count("{"), line.count("}")


def block_end(lines, start):
    """Index after the feature block starting at lines[start]."""
    opened = closed = 0
    i = start
    while i < len(lines):
        o, c = braces(lines[i])
        opened, closed = opened + o, closed + c
        i += 1
        if opened > 0 and opened == closed:
            break
    return i


def feature_name(line):
    match = re.match(r"\s*\*Feature:\s*(\S+)", line)
    return match.group(1) if match else None


class Feature:
    """What a regenerated feature block must offer."""

    def __init__(self, default, options, holds=(), count=None):
        self.default, self.options, self.holds, self.count = default, options, holds, count

    def check(self, name, block):
        failures = []
        default = [l[len("    *DefaultOption: "):] for l in block
                   if l.startswith("    *DefaultOption: ")]
        options = [l[len("    *Option: "):] for l in block if l.startswith("    *Option: ")]
        if default != [self.default]:
            failures.append("%s default %r, expected %r" % (name, default, self.default))
        if self.count is not None:
            if len(options) != self.count:
                failures.append("%s offers %d options, expected %d" % (name, len(options), self.count))
            if options[:len(self.options)] != self.options:
                failures.append("%s options begin %r, expected %r" % (name, options[:5], self.options))
        elif options != self.options:
            failures.append("%s options %r, expected %r" % (name, options, self.options))
        for line in self.holds:
            if line not in block:
                failures.append("%s lacks the line %r" % (name, line))
        return failures


def description(features, template=None, master_units=None):
    """Expectation: the template's lines, markers filled and CR LF ended,
    with the named feature blocks regenerated as described."""
    template = description_fixture() if template is None else template

    def check(now):
        if now is None:
            return ["no description file"]
        want = lines_of(template)
        if not now.endswith(b"\r\n"):
            return ["the description file does not end with CR LF"]
        have = lines_of(now, r"\r\n")
        failures = []
        i = j = 0
        while i < len(want):
            line = want[i]
            name = feature_name(line)
            if name in features:
                i_end, j_end = block_end(want, i), block_end(have, j)
                failures += features[name].check(name, have[j:j_end])
                i, j = i_end, j_end
                continue
            line = line.replace("[%gpdfile]", FIXTURE_NAME).replace("[%modelname]", "qxfax")
            if master_units and line.startswith("*MasterUnits:"):
                line = "*MasterUnits: PAIR(%d, %d)" % master_units
            if j >= len(have) or have[j] != line:
                failures.append("line %d is %r, expected %r" % (
                    j + 1, have[j] if j < len(have) else None, line))
                break
            i, j = i + 1, j + 1
        if not failures and j != len(have):
            failures.append("%d lines more than expected" % (len(have) - j))
        return failures

    return check


def area(x, y):
    return "        *PrintableArea: PAIR(%d, %d)" % (x, y)


def gpd_case(name, value, features, forms=None, master_units=None, template=None, before=()):
    """One gpd key on Qx Fax; `before` lists assignments run first."""
    prep = [("file", QX_DESCRIPTION, template)] if template is not None else []
    prep += [("run", [QX, assignment]) for assignment in before]
    fields = {} if forms is None else {"forms": forms}
    return key_case("gpd %s" % name, [QX, value], {}, extra_prep=prep,
                    extra_files={QX_DESCRIPTION: description(features, template, master_units)},
                    **fields)


A4_LETTER = ["A4", "LETTER"]
CUSTOM = "        *MaxSize: PAIR(674078, 674078)"
RES = "        *Name: \"%d x %d \" =DOTS_PER_INCH"
NO_FEATURES = b"*% no feature here\r\n*GPDFileName: \"[%gpdfile]\"\n*ModelName: \"[%modelname]\"\r" \
              b"*MasterUnits: PAIR(1200, 1200)\n\r*PrinterType: PAGE"

GPD_CASES = [
    gpd_case("papersize offers only A4 and LETTER and deletes the forms", "gpd.papersize=A4;LETTER:A4",
             {"PaperSize": Feature("A4", A4_LETTER, [area(9921, 14031), area(10200, 13200)])},
             forms={}, before=["gpd.papersize=default"]),
    gpd_case("papersize A0 adds its form", "gpd.papersize=A0",
             {"PaperSize": Feature("LETTER", A4_LETTER + ["CUSTOMSIZE"], [CUSTOM])},
             forms=forms("A0")),
    gpd_case("papersize empty is the default selection", "gpd.papersize=",
             {"PaperSize": Feature("LETTER", ["9X11", "10X11"], [CUSTOM], count=65)},
             forms=ALL_FORMS),
    gpd_case("papersize all", "gpd.papersize=all",
             {"PaperSize": Feature("LETTER", ["9X11", "10X11"], [area(11124, 15228)], count=68)},
             forms=ALL_FORMS),
    gpd_case("papersize custom size only", "gpd.papersize=CUSTOMSIZE",
             {"PaperSize": Feature("CUSTOMSIZE", ["CUSTOMSIZE"], [CUSTOM])}, forms={}),
    gpd_case("dpi group2 in its own master units", "gpd.dpi=group2:204x196",
             {"Resolution": Feature("Option2", ["Option1", "Option2"], [RES % (204, 98), RES % (204, 196)]),
              "PaperSize": Feature("A4", A4_LETTER, [area(1686, 2291), area(1734, 2156)])},
             master_units=(204, 196), forms={}),
    gpd_case("dpi fax resolutions 200x200 and 200x100", "gpd.dpi=200x200;200x100:200x200",
             {"Resolution": Feature("Option1", ["Option1", "Option2"], [RES % (200, 200), RES % (200, 100)]),
              "PaperSize": Feature("A4", A4_LETTER, [area(1653, 2338)])},
             master_units=(200, 200)),
    gpd_case("dpi keeps the forms of the paper selection", "gpd.dpi=600x600",
             {"Resolution": Feature("600x600", ["600x600"], [RES % (600, 600)]),
              "PaperSize": Feature("A4", ["A4", "CUSTOMSIZE"],
                                   [area(4960, 7015), "        *MaxSize: PAIR(337039, 337039)"])},
             master_units=(600, 600), forms=forms("A0", "Square(64x64)"),
             before=["gpd.papersize=A0;Square(64x64);A4:A4"]),
    gpd_case("color mono only", "gpd.color=mono", {"ColorMode": Feature("Mono", ["Mono"])}),
    gpd_case("color both with 24bpp first", "gpd.color=all:24bpp",
             {"ColorMode": Feature("24bpp", ["Mono", "24bpp"], ["        *DevBPP: 24"])}),
    gpd_case("orientation landscape only", "gpd.orientation=landscape:portrait",
             {"Orientation": Feature("LANDSCAPE_CC90", ["LANDSCAPE_CC90"])}),
    gpd_case("value split at the last colon", "gpd.orientation=a:b:landscape",
             {"Orientation": Feature("LANDSCAPE_CC90", ["PORTRAIT", "LANDSCAPE_CC90"])}),
    gpd_case("file without the feature keeps its lines", "gpd.papersize=A4",
             {}, template=NO_FEATURES, forms={}),
    gpd_case("file without the feature gets new master units", "gpd.dpi=300",
             {}, template=NO_FEATURES, master_units=(300, 300)),
]


def missing_keys(reference=KEY_REFERENCE, source=KEY_TABLE):
    """gpd keys of the key reference or of the source table without a case."""
    wanted = reference_keys(read_text(reference)) | table_keys(read_text(source))
    have = {case["args"][1].split("=", 1)[0].casefold() for case in GPD_CASES}
    return sorted(k for k in wanted if k.casefold().startswith("gpd.") and k.casefold() not in have)
