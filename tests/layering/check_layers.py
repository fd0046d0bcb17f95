#!/usr/bin/env python3
"""Checks that the core's folders depend only downward and keep no mutable
global state.

Layers, lowest first: platform, util, store, printer, features, cfg, ctl
(ovrixctl's commands), app (the programs' entry points). A file may include its own folder and the
folders below it. The build refuses an upward include as well (each layer
compiles against an include root that holds only the folders it may use);
this script also says where, and checks what the build cannot see: the
core folders may define
no namespace-scope variable that is not const, and no function-local static
that is not const.

Usage: check_layers.py [SOURCE_ROOT]   (default: the repository's src/)
Exit code 0 when everything holds, 1 with one line per offence otherwise.
"""

import os
import re
import sys

ALLOWED = {
    "util": {"util", "platform"},
    "store": {"store", "util", "platform"},
    "printer": {"printer", "store", "util", "platform"},
    "features": {"features", "printer", "store", "util", "platform"},
    "cfg": {"cfg", "features", "printer", "store", "util", "platform"},
    "platform": {"platform"},
    "ctl": {"ctl", "cfg", "features", "printer", "store", "util", "platform"},
    "app": {"app", "ctl", "cfg", "features", "printer", "store", "util", "platform"},
}
CORE = ("util", "store", "printer", "features", "cfg", "ctl")

INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/')
# A variable at namespace scope: a declaration at the line's start that ends
# in ";" and is neither a function, a type, an alias nor const.
NAMESPACE_VARIABLE = re.compile(
    r"^(?:static\s+|extern\s+|inline\s+)*(?!const\b|constexpr\b|using\b|typedef\b|struct\b|"
    r"class\b|enum\b|template\b|namespace\b|return\b|friend\b)"
    r"[A-Za-z_][\w:<>,\s]*?[\s*&]+(?!const\b)\w+(?:\[[^\]]*\])*\s*(?:=[^;()]*|\{[^;()]*\})?;\s*$")
LOCAL_STATIC = re.compile(r"^\s+static\s+(?!const\b|constexpr\b|_assert|inline\b)\w")
STATIC_MEMBER_FUNCTION = re.compile(r"\(")


def sources(root):
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(folder, name)


def layer_of(root, path):
    return os.path.relpath(path, root).split(os.sep)[0]


def include_offences(root, path, lines):
    layer = layer_of(root, path)
    allowed = ALLOWED.get(layer)
    if allowed is None:
        return []
    found = []
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if match and match.group(1) not in allowed:
            found.append("%s:%d: %s/ includes %s/" % (path, number, layer, match.group(1)))
    return found


def state_offences(root, path, lines):
    if layer_of(root, path) not in CORE:
        return []
    found = []
    depth_in_class = 0
    for number, line in enumerate(lines, 1):
        code = line.split("//")[0].rstrip()
        if re.match(r"^(struct|class|union|enum)\b.*\{\s*$", code):
            depth_in_class += 1
        elif depth_in_class and code.startswith("}"):
            depth_in_class -= 1
        if not depth_in_class and NAMESPACE_VARIABLE.match(code):
            found.append("%s:%d: mutable namespace-scope variable: %s" % (path, number, code))
        if LOCAL_STATIC.match(code) and not (
                STATIC_MEMBER_FUNCTION.search(code) and code.endswith((")", "{", ";"))
                and "=" not in code):
            found.append("%s:%d: mutable function-local static: %s" % (path, number, code.strip()))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
    offences = []
    for path in sources(root):
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        offences += include_offences(root, path, lines)
        offences += state_offences(root, path, lines)
    for offence in offences:
        print(offence)
    print("%d offences" % len(offences))
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
