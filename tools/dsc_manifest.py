#!/usr/bin/env python3
"""Makes ovrixctl's DSC resource manifest from docs/setting-keys.md.

    dsc_manifest.py docs/setting-keys.md VERSION OUTPUT [--key-table FILE]

VERSION is the project's version (CMakeLists.txt, `project(... VERSION x.y.z)`).
The key table (src/cfg/setting_keys.cpp beside this script's folder unless
--key-table names another) tells which keys are second names: an instance
names every setting by its first name only, so second names are left out of
the instance schema, as is `copy.ini`, an action rather than a value.

The resource is `Ovrix.Printer/Settings`: one instance is one printer, its key
property `printer`, every other property a setting key. Each row of the
document's key tables (`| `key` | kind | meaning | stored |`) becomes one
property whose description is the meaning text, backticks dropped; a numbered
key (`%d`) becomes a pattern property for the numbers 1 to 10.

Values by kind:
- integer and 8-bit: a JSON integer or a string of digits (YAML authors
  quote numbers); 8-bit values are 0 to 255 in any case.
- decimal: a JSON number or a numeric string.
- text and every other kind: a string of at most 259 characters, but the
  whole-text keys `general.sentineltemplate` and `email.body` have no
  limit here: what get prints of a file made by hand may be longer, and the
  engine checks get's output against this schema too (the resource itself
  refuses more than 259 characters on input, as set does).

Limits are read from the meaning text only where it states them plainly; a
row whose meaning is "as `other.key`" takes other.key's limits. The forms
read, each as the whole meaning text, optionally after a leading label of
words without digits ("file format code", "paper size, a DMPAPER_ number"),
and optionally followed by a parenthesised note, a full stop or semicolon
and more text:
- a range "N to M": minimum N, maximum M;
- "at most M" (ending the text or its clause): maximum M;
- codes "0, 1 or 2", "1 or 2": exactly those numbers;
- labelled codes "0 off, 1 on", "1 portrait, 2 landscape": those numbers;
- with codes, "(else K)" adds K: it is a value the setting is stored with.
- for text, "at most N characters" (not "... characters kept"): maxLength N.
A JSON integer and a string of digits are held to the same limits (a string
by a pattern built from the range or the codes). Anything else (bit masks,
wrapping numbers like "at most 4294967280, stored as -16") gets no limit.

The output is JSON in a fixed order (the manifest's fields as written here,
the properties in document order), indented by two, with a final newline.
"""

import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import key_reference  # noqa: E402  (the key tables as the build reads them)

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_KEY_TABLE = os.path.join(os.path.dirname(HERE), "src", "cfg", "setting_keys.cpp")

KEY_TABLE_ROW = re.compile(r'\{u"([^"]+)", u"([^"]*)"')

RESOURCE_TYPE = "Ovrix.Printer/Settings"
EXECUTABLE = "ovrixctl"
HIGHEST_NUMBER = 10
TEXT_LIMIT = 259
WHOLE_TEXT_KEYS = ("general.sentineltemplate", "email.body")
ACTION_KEYS = ("copy.ini",)
WRITE_ONLY_KEYS = ("email.password",)
IN_DESIRED_STATE = "https://aka.ms/dsc/schemas/v3/resource/properties/inDesiredState.json"
DIGITS = "^-?[0-9]+$"
NUMERIC = "^-?[0-9]+(\\.[0-9]+)?$"

EXIT_CODES = {
    "0": "Success",
    "1": "A setting could not be read or written (set applies the other settings all the same)",
    "2": "Invalid input: not a JSON object, an unknown property, a value of the wrong type, "
         "or no printer property",
    "3": "The printer is not one of the product's printers",
}


def rows(text):
    """(key, kind, meaning, stored) for each row of the key tables, as the
    key reference reads them, blanks trimmed."""
    for row in key_reference.rows(text):
        yield tuple(cell.strip() for cell in row)


def second_names(table_source):
    """Second names of the key table (its rows {u"key", u"alias", ...}) that
    differ from their first name, in lower case."""
    table = table_source.split("kSettingKeys[] = {", 1)[-1].split("\n};", 1)[0]
    return {alias.lower() for key, alias in KEY_TABLE_ROW.findall(table)
            if alias and alias.lower() != key.lower()}


def plain(meaning):
    return meaning.replace("`", "")


# ---- limits read from the meaning text -------------------------------------

LABEL = r"(?:[A-Za-z][^;()0-9]*? )?"  # "file format code ", "fax resolution, "
TAIL = r"(?:\s*\([^)]*\))?(?:[.;].*)?$"  # "(else 0)", "; 0 takes ...", ". Depends ..."
RANGE = re.compile(r"^" + LABEL + r"(\d+) to (\d+)" + TAIL)
AT_MOST = re.compile(r"^" + LABEL + r"at most (\d+)(?:;.*)?$")
CODES = re.compile(r"^" + LABEL + r"((?:\d+, )*\d+ or \d+)" + TAIL)
LABELLED = re.compile(r"^(\d+ [A-Za-z0-9][^,()]*(?:, \d+ [A-Za-z0-9][^,()]*)+)" + TAIL)
ELSE = re.compile(r"\(else (\d+)\)")
TEXT_AT_MOST = re.compile(r"\bat most (\d+) characters\b(?! kept)")
INT32_MAX = 2**31 - 1


def number_limits(meaning):
    """{"minimum"/"maximum": N} or {"enum": [...]} or {} for an integer key."""
    text = plain(meaning)
    codes = None
    match = CODES.match(text)
    if match:
        codes = [int(n) for n in re.split(r", | or ", match.group(1))]
    else:
        match = LABELLED.match(text)
        if match:
            codes = [int(item.split(" ", 1)[0]) for item in match.group(1).split(", ")]
    if codes is not None:
        fallback = ELSE.search(text)
        if fallback and int(fallback.group(1)) not in codes:
            codes.append(int(fallback.group(1)))
        return {"enum": sorted(set(codes))}
    match = RANGE.match(text)
    if match:
        low, high = int(match.group(1)), int(match.group(2))
        if low <= high <= INT32_MAX:
            return {"minimum": low, "maximum": high}
        return {}
    match = AT_MOST.match(text)
    if match and int(match.group(1)) <= INT32_MAX:
        return {"maximum": int(match.group(1))}
    return {}


def merge_byte_range(limits):
    """An 8-bit value is stored as 0 to 255 whatever the text says."""
    if "enum" in limits:
        return {"enum": [n for n in limits["enum"] if 0 <= n <= 255]}
    return {"minimum": max(limits.get("minimum", 0), 0),
            "maximum": min(limits.get("maximum", 255), 255)}


# ---- decimal spellings of a range, as a pattern ---------------------------

def _between(a, b):
    """Alternatives matching the digit strings a..b, both of one length."""
    if a == b:
        return [a]
    if len(a) == 1:
        return ["[%s-%s]" % (a, b)]
    if a[0] == b[0]:
        return [a[0] + rest for rest in _between(a[1:], b[1:])]
    out = []
    width = len(a) - 1
    first, last = int(a[0]), int(b[0])
    if a[1:] != "0" * width:  # a's own leading digit, from a's tail up
        out += [a[0] + rest for rest in _between(a[1:], "9" * width)]
        first += 1
    if b[1:] != "9" * width:  # b's own leading digit, up to b's tail
        last -= 1
    if first <= last:  # whole decades between
        lead = str(first) if first == last else "[%d-%d]" % (first, last)
        out.append(lead + "[0-9]" * width)
    if b[1:] != "9" * width:
        out += [b[0] + rest for rest in _between("0" * width, b[1:])]
    return out


def range_pattern(low, high):
    """A pattern for the decimal strings of low..high (0 <= low <= high),
    leading zeros allowed, as the setting reads them."""
    alternatives = []
    start = low
    while start <= high:
        end = min(high, 10 ** len(str(start)) - 1)
        alternatives += _between(str(start), str(end))
        start = end + 1
    return "^0*(%s)$" % "|".join(alternatives)


def codes_pattern(codes):
    return "^0*(%s)$" % "|".join(str(n) for n in codes)


def integer_schema(meaning, byte):
    limits = number_limits(meaning)
    if byte:
        limits = merge_byte_range(limits)
    as_number = {"type": "integer"}
    as_text = {"type": "string", "pattern": DIGITS}
    if "enum" in limits:
        as_number["enum"] = limits["enum"]
        as_text["pattern"] = codes_pattern(limits["enum"])
    else:
        as_number.update(limits)
        if "minimum" in limits and limits["minimum"] >= 0:
            as_text["pattern"] = range_pattern(limits["minimum"], limits["maximum"]) \
                if "maximum" in limits else "^[0-9]+$"
        elif "maximum" in limits:
            # No lower bound: any negative number, or 0..maximum.
            as_text["pattern"] = "^(-[0-9]+|%s)$" % range_pattern(0, limits["maximum"])[1:-1]
    return {"anyOf": [as_number, as_text]}


def value_schema(key, kind, meaning):
    if kind in ("integer", "8-bit"):
        schema = integer_schema(meaning, kind == "8-bit")
    elif kind == "decimal":
        schema = {"anyOf": [{"type": "number"}, {"type": "string", "pattern": NUMERIC}]}
    else:
        schema = {"type": "string"}
        if key not in WHOLE_TEXT_KEYS:
            limit = TEXT_LIMIT
            stated = TEXT_AT_MOST.search(plain(meaning))
            if stated and int(stated.group(1)) < limit:
                limit = int(stated.group(1))
            schema["maxLength"] = limit
    out = {"description": plain(meaning)}
    out.update(schema)
    if key in WRITE_ONLY_KEYS:
        out["writeOnly"] = True
    return out


def key_pattern(key):
    """^watermark\\.watermark_([1-9]|10)\\.type$ for watermark.watermark_%d.type."""
    escaped = re.sub(r"([.^$*+?()\[\]{}|\\])", r"\\\1", key)
    return "^" + escaped.replace("%d", "([1-9]|10)") + "$"


# ---- the manifest ---------------------------------------------------------

def operation(verb, **extra):
    out = {"executable": EXECUTABLE, "args": ["dsc", verb], "input": "stdin"}
    out.update(extra)
    return out


def instance_schema(found, aliases):
    meanings = {key: meaning for key, _, meaning, _ in found}
    properties = {
        "printer": {
            "description": "the printer's name, as the spooler names it; one of the "
                           "product's printers",
            "type": "string",
            "minLength": 1,
            "x-dsc-key": True,
        },
    }
    numbered = {}
    for key, kind, meaning, _ in found:
        if key in ACTION_KEYS or key.lower() in aliases:
            continue
        limits_from = meaning
        same = re.fullmatch(r"as `([^`]+)`", meaning)
        if same and same.group(1) in meanings:
            limits_from = meanings[same.group(1)]
        schema = value_schema(key, kind, limits_from)
        schema["description"] = plain(meaning)
        if "%d" in key:
            numbered[key_pattern(key)] = schema
        else:
            properties[key] = schema
    properties["_inDesiredState"] = {"$ref": IN_DESIRED_STATE}
    return {
        "$schema": "https://json-schema.org/draft/2020-12/schema",
        "title": "Printer settings",
        "description": "One printer of the virtual fax and image printer and the setting keys "
                       "to manage on it, each under its first name (see `ovrixctl keys`).",
        "type": "object",
        "required": ["printer"],
        "properties": properties,
        "patternProperties": numbered,
        "additionalProperties": False,
    }


def manifest(found, aliases, version):
    return {
        "$schema": "https://aka.ms/dsc/schemas/v3/bundled/resource/manifest.json",
        "type": RESOURCE_TYPE,
        "version": version,
        "description": "Manages the settings of a printer of the virtual fax and image printer "
                       "with ovrixctl: its settings files, default device modes and description "
                       "file.",
        "tags": ["Windows", "printer", "fax", "ovrixctl"],
        "get": operation("get"),
        "set": operation("set", implementsPretest=True, **{"return": "stateAndDiff"}),
        "whatIf": operation("whatif", implementsPretest=True, **{"return": "stateAndDiff"}),
        "test": operation("test", **{"return": "stateAndDiff"}),
        "export": operation("export"),
        "exitCodes": EXIT_CODES,
        "schema": {"embedded": instance_schema(found, aliases)},
    }


def render(document):
    return json.dumps(document, indent=2, ensure_ascii=False) + "\n"


def main(argv):
    args = argv[1:]
    table = DEFAULT_KEY_TABLE
    if "--key-table" in args:
        at = args.index("--key-table")
        if at + 1 >= len(args):
            print(__doc__.strip(), file=sys.stderr)
            return 2
        table = args[at + 1]
        del args[at:at + 2]
    if len(args) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    reference, version, output = args
    if not re.fullmatch(r"(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)", version):
        print("dsc_manifest.py: version %r is not x.y.z" % version, file=sys.stderr)
        return 2
    with open(reference, encoding="utf-8") as f:
        found = list(rows(f.read()))
    with open(table, encoding="utf-8") as f:
        aliases = second_names(f.read())
    if not found or not aliases:
        print("dsc_manifest.py: no key rows in %s or no second names in %s"
              % (reference, table), file=sys.stderr)
        return 1
    text = render(manifest(found, aliases, version))
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
