#!/usr/bin/env python3
"""Reads the version resource and the application manifest back from a
Windows executable and checks them against what the build put in.

Usage: pe_resources.py EXE VERSION

VERSION is the project's three-part version (for example 1.0.0). Exits 0
when every check passes, 1 with one line per failure otherwise.
"""
import os
import struct
import sys
import xml.etree.ElementTree as ET

RT_VERSION = 16
RT_MANIFEST = 24

SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def read_resources(data):
    """Returns {type id: [bytes of each resource of that type]}."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size

    def file_offset(rva):
        for i in range(sections):
            vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if vaddr <= rva < vaddr + max(vsize, raw_size):
                return raw_ptr + rva - vaddr
        raise ValueError("address %#x in no section" % rva)

    base = file_offset(rsrc_rva)

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield name, target

    def leaves(target):
        if target & 0x80000000:
            for _, child in entries(target & 0x7FFFFFFF):
                yield from leaves(child)
        else:
            rva, size = struct.unpack_from("<II", data, base + target)
            start = file_offset(rva)
            yield data[start:start + size]

    found = {}
    for type_id, target in entries(0):
        if not type_id & 0x80000000:
            found[type_id] = list(leaves(target))
    return found


def version_nodes(blob, offset=0):
    """Walks a VS_VERSIONINFO tree: yields (key path, value bytes, is text)."""
    def node(offset, path):
        length, value_length, is_text = struct.unpack_from("<HHH", blob, offset)
        end = offset + length
        key_end = offset + 6
        while blob[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = blob[offset + 6:key_end].decode("utf-16-le")
        position = (key_end + 2 + 3) & ~3
        value_bytes = value_length * 2 if is_text else value_length
        yield path + (key,), blob[position:position + value_bytes], bool(is_text)
        position = (position + value_bytes + 3) & ~3
        while position < end:
            child_length = struct.unpack_from("<H", blob, position)[0]
            if child_length == 0:
                break
            yield from node(position, path + (key,))
            position = (position + child_length + 3) & ~3
    yield from node(offset, ())


def check_version(blobs, version, fail, program):
    if len(blobs) != 1:
        fail("expected one version resource, found %d" % len(blobs))
        return
    major, minor, patch = (int(part) for part in version.split("."))
    strings = {}
    fixed = None
    for path, value, is_text in version_nodes(blobs[0]):
        if path == ("VS_VERSION_INFO",):
            fixed = value
        elif len(path) == 4 and path[1] == "StringFileInfo" and is_text:
            strings[path[3]] = value.decode("utf-16-le").rstrip("\0")
    if not fixed or struct.unpack_from("<I", fixed, 0)[0] != 0xFEEF04BD:
        fail("the version resource has no fixed file information")
    else:
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)
        expected_ms, expected_ls = (major << 16) | minor, patch << 16
        if (file_ms, file_ls) != (expected_ms, expected_ls):
            fail("fixed file version %d.%d.%d.%d, expected %s.0" % (
                file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF, version))
        if (product_ms, product_ls) != (expected_ms, expected_ls):
            fail("fixed product version differs from %s.0" % version)
    expected = {"FileVersion": version, "ProductVersion": version,
                "OriginalFilename": program + ".exe", "ProductName": program}
    for key, text in expected.items():
        if strings.get(key) != text:
            fail("version string %s is %r, expected %r" % (key, strings.get(key), text))
    for key in ("FileDescription", "LegalCopyright"):
        if not strings.get(key):
            fail("version string %s is missing or empty" % key)
    if "Copyright" not in strings.get("LegalCopyright", ""):
        fail("LegalCopyright does not name the copyright")


def check_manifest(blobs, fail):
    if len(blobs) != 1:
        fail("expected one manifest, found %d" % len(blobs))
        return
    root = ET.fromstring(blobs[0])
    def all_named(local):
        return [e for e in root.iter() if e.tag.rsplit("}", 1)[-1] == local]
    levels = [e.get("level") for e in all_named("requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        fail("requested execution level %r, expected asInvoker" % levels)
    ids = {e.get("Id", "").lower() for e in all_named("supportedOS")}
    for guid, name in SUPPORTED_OS.items():
        if guid not in ids:
            fail("manifest does not declare %s as supported" % name)
    aware = [(e.text or "").strip().lower() for e in all_named("longPathAware")]
    if aware != ["true"]:
        fail("longPathAware is %r, expected true" % aware)
    if all_named("activeCodePage"):
        fail("the manifest forces a code page; the ANSI code page must stay the system's")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    failures = []
    resources = read_resources(data)
    program = os.path.splitext(os.path.basename(argv[1]))[0]  # ovrixcfg or ovrixctl
    check_version(resources.get(RT_VERSION, []), argv[2], failures.append, program)
    check_manifest(resources.get(RT_MANIFEST, []), failures.append)
    for failure in failures:
        print("FAIL: %s" % failure, file=sys.stderr)
    if not failures:
        print("version resource %s and manifest read back" % argv[2])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
