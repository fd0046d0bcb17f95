#!/usr/bin/env python3
"""Makes the key reference that ovrixctl prints from docs/setting-keys.md.

    key_reference.py docs/setting-keys.md OUTPUT.inc

Every row of the document's key tables (Key | Value | Meaning | where it is
stored) becomes one C++ initialiser line, {key, kind, meaning, stored}, in
UTF-16 literals; backticks are dropped. The document stays the one source:
the build makes the include from it, and a test holds the document to the
key table.
"""

import re
import sys

ROW = re.compile(r"^\| `([^`]+)` \|([^|]*)\|(.*)\|([^|]*)\|\s*$")


def literal(text):
    out = []
    for ch in text.replace("`", "").strip():
        code = ord(ch)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code < 0x10000:
            out.append("\\u%04x" % code)
        else:
            out.append("\\U%08x" % code)
    return 'u"' + "".join(out) + '"'


def rows(text):
    in_keys = False
    for line in text.splitlines():
        if line.startswith("| Key | Value | Meaning |"):
            in_keys = True
            continue
        if not line.startswith("|"):
            in_keys = False
            continue
        match = ROW.match(line) if in_keys else None
        if match:
            key, kind, meaning, stored = match.groups()
            yield key, kind, meaning, stored


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        found = list(rows(f.read()))
    if not found:
        print("key_reference.py: no key rows in " + argv[1], file=sys.stderr)
        return 1
    lines = ["// Made by tools/key_reference.py from docs/setting-keys.md; do not edit.\n"]
    for key, kind, meaning, stored in found:
        lines.append("{%s, %s, %s, %s},\n" % (literal(key), literal(kind), literal(meaning),
                                             literal(stored)))
    with open(argv[2], "w", encoding="ascii") as f:
        f.writelines(lines)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
