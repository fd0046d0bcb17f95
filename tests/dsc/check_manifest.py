#!/usr/bin/env python3
"""Checks ovrixctl's DSC resource manifest, dsc/ovrixctl.dsc.resource.json.

    check_manifest.py [--version X.Y.Z]

- The manifest validates against the DSC resource manifest schema
  (tests/dsc/schemas, copied unchanged; nothing is fetched), and broken
  copies of it do not.
- tools/dsc_manifest.py makes it again, byte for byte, from
  docs/setting-keys.md and the version of CMakeLists.txt (or --version).
- Its instance schema names exactly the first names of the key table
  (src/cfg/setting_keys.cpp), numbered keys for 1 to 10 only, and refuses
  second names and the action copy.ini.
- A table of sample instances, valid and invalid.
- A number and its string of digits are held to the same limits.
- The worked configuration document examples/dsc/printer.dsc.yaml
  validates against the configuration document schema, and its instances
  against the instance schema.

Needs Python's jsonschema (4.x, draft 2020-12) and PyYAML. The helpers that
validate against the copied schemas are also used by dsc_harness.py.
"""

import argparse
import difflib
import json
import os
import re
import subprocess
import sys
import tempfile

import jsonschema
import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "ctl"))
from ctl_e2e import Checks  # noqa: E402  (the tests' tally of checks)
SCHEMAS = os.path.join(HERE, "schemas")
MANIFEST = os.path.join(ROOT, "dsc", "ovrixctl.dsc.resource.json")
GENERATOR = os.path.join(ROOT, "tools", "dsc_manifest.py")
KEY_DOC = os.path.join(ROOT, "docs", "setting-keys.md")
KEY_TABLE = os.path.join(ROOT, "src", "cfg", "setting_keys.cpp")
EXAMPLE = os.path.join(ROOT, "examples", "dsc", "printer.dsc.yaml")
RESOURCE_TYPE = "Ovrix.Printer/Settings"


# ---- validation against the copied schemas (also for dsc_harness.py) -------

def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def schema(name):
    return load_json(os.path.join(SCHEMAS, name))


def bundled_resources(bundle):
    """Each schema bundled in $defs, by its own $id."""
    return {inner.get("$id", uri): inner for uri, inner in bundle.get("$defs", {}).items()}


# The dialects an instance schema may declare; the manifest schema checks
# each property's subschema against them.
DIALECTS = ("https://json-schema.org/draft/2020-12/schema",
            "https://json-schema.org/draft/2019-09/schema",
            "http://json-schema.org/draft-07/schema#")


def validator(root, resources=None):
    """A draft 2020-12 validator of root whose references to the addresses in
    resources resolve to those schemas; nothing is fetched."""
    resources = dict(resources or {})
    resources.update(bundled_resources(root))
    try:
        import referencing
        import referencing.jsonschema
    except ImportError:
        return _older_validator(root, resources)
    registry = referencing.Registry().with_resources(
        (uri, referencing.jsonschema.DRAFT202012.create_resource(contents))
        for uri, contents in resources.items())
    return jsonschema.Draft202012Validator(root, registry=registry)


def _older_validator(root, resources):
    """jsonschema before 4.18 (Debian 12's python3-jsonschema): references
    resolve from the store alone, since its search of subschemas by $id
    trips over a property named "$id" (the manifest schema has one), and it
    cannot follow the dialects' $dynamicRef: a subschema that refers to a
    dialect is checked by that dialect's own check_schema instead."""

    class StoreOnly(jsonschema.RefResolver):
        def _find_in_subschemas(self, url):
            return None

    def dialect_check(validator, ref, instance, schema):
        if ref in DIALECTS:
            try:
                jsonschema.validators.validator_for({"$schema": ref}).check_schema(instance)
            except jsonschema.SchemaError as error:
                yield jsonschema.ValidationError("not a valid schema: " + error.message)
        else:
            yield from jsonschema._validators.ref(validator, ref, instance, schema)

    def undeclared(node):
        """node without its "$schema" declarations, which would make the
        older library switch to its own 2020-12 validator."""
        if isinstance(node, dict):
            return {k: undeclared(v) for k, v in node.items()
                    if not (k == "$schema" and isinstance(v, str))}
        if isinstance(node, list):
            return [undeclared(v) for v in node]
        return node

    older = jsonschema.validators.extend(jsonschema.Draft202012Validator, {"$ref": dialect_check})
    root = undeclared(root)
    store = {uri: undeclared(contents) for uri, contents in resources.items()}
    return older(root, resolver=StoreOnly.from_schema(root, store=store))


def canonical_properties(manifest_schema):
    """{address: schema} for every address of a canonical property (_exist,
    _inDesiredState, ...) that the manifest schema accepts in an instance
    schema, each to the property's schema bundled in the manifest schema."""
    defs = manifest_schema["$defs"]
    schema_field = next(v for k, v in defs.items() if k.endswith("/resource/manifest.schema.json"))
    accepted = schema_field["properties"]["embedded"]["properties"]["properties"]["properties"]
    out = {}
    for name, rule in accepted.items():
        target = next(v for k, v in defs.items()
                      if k.endswith("/resource/properties/%s.json" % name.lstrip("_")))
        for choice in rule["enum"]:
            out[choice["$ref"]] = target
    return out


def instance_validator(manifest):
    """Validates instances against the manifest's embedded instance schema."""
    return validator(manifest["schema"]["embedded"],
                     canonical_properties(schema("resource-manifest.json")))


def errors(check, instance):
    return sorted(e.message for e in check.iter_errors(instance))


# ---- the checks -------------------------------------------------------------

def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"project\(\s*ovrixcfg\s+VERSION\s+([0-9.]+)", f.read())
    return match.group(1)


def key_table():
    """(first names, second names) of the key table as its source spells them."""
    with open(KEY_TABLE, encoding="utf-8") as f:
        table = f.read().split("kSettingKeys[] = {", 1)[1].split("\n};", 1)[0]
    pairs = re.findall(r'\{u"([^"]+)", u"([^"]*)"', table)
    return [key for key, _ in pairs], {alias for key, alias in pairs if alias and alias != key}


def check_against_manifest_schema(manifest, checks):
    found = errors(validator(schema("resource-manifest.json")), manifest)
    checks.check(not found, "the manifest does not validate: %s" % found[:5])
    # The manifest schema leaves the properties' subschemas to the dialect.
    try:
        jsonschema.Draft202012Validator.check_schema(manifest["schema"]["embedded"])
    except jsonschema.SchemaError as error:
        checks.check(False, "the instance schema is no draft 2020-12 schema: %s" % error.message)
    # The test capability needs the canonical _inDesiredState (resource
    # capabilities, "test"); a write-only property is never returned
    # (resource properties, "Write-only").
    properties = manifest["schema"]["embedded"]["properties"]
    checks.check("test" not in manifest or "_inDesiredState" in properties,
                 "test is implemented but _inDesiredState is not a property")
    write_only = sorted(k for k, v in properties.items() if v.get("writeOnly"))
    checks.check(write_only == ["email.password"], "write-only properties: %s" % write_only)


def _mutant(manifest, change):
    copy = json.loads(json.dumps(manifest))
    change(copy)
    return copy


# Manifests the schema must refuse: each shows that the validation reaches
# the field it breaks.
BROKEN = [
    ("_inDesiredState not as its canonical $ref", lambda m: m["schema"]["embedded"][
        "properties"].update({"_inDesiredState": {"type": "boolean", "readOnly": True}})),
    ("get without its executable", lambda m: m["get"].pop("executable")),
    ("a type name with a blank", lambda m: m.update({"type": "Ovrix Printer/Settings"})),
    ("a return kind DSC does not know", lambda m: m["set"].update({"return": "diff"})),
    ("an exit code that is no number", lambda m: m["exitCodes"].update({"x": "no"})),
]


def check_refusals(manifest, checks):
    check = validator(schema("resource-manifest.json"))
    for label, change in BROKEN:
        checks.check(not check.is_valid(_mutant(manifest, change)),
                     "the manifest schema accepts a manifest with %s" % label)


def check_generated(version, checks):
    with tempfile.TemporaryDirectory() as scratch:
        made = os.path.join(scratch, "ovrixctl.dsc.resource.json")
        done = subprocess.run([sys.executable, GENERATOR, KEY_DOC, version, made],
                              capture_output=True, text=True)
        checks.check(done.returncode == 0, "dsc_manifest.py exits %d: %s"
                     % (done.returncode, done.stderr.strip()))
        if done.returncode != 0:
            return
        with open(made, "rb") as f:
            fresh = f.read()
    with open(MANIFEST, "rb") as f:
        kept = f.read()
    diff = "\n".join(list(difflib.unified_diff(
        kept.decode("utf-8", "replace").splitlines(), fresh.decode("utf-8", "replace").splitlines(),
        "dsc/ovrixctl.dsc.resource.json", "made now", lineterm=""))[:40])
    checks.check(kept == fresh, "the checked-in manifest is not what tools/dsc_manifest.py makes "
                 "of docs/setting-keys.md and version %s; make it again with\n  python3 "
                 "tools/dsc_manifest.py docs/setting-keys.md %s dsc/ovrixctl.dsc.resource.json\n%s"
                 % (version, version, diff))


def accepts_name(embedded, name):
    return name in embedded["properties"] or any(
        re.search(pattern, name) for pattern in embedded["patternProperties"])


def check_key_coverage(manifest, checks):
    embedded = manifest["schema"]["embedded"]
    first, second = key_table()
    expected = set()
    for key in first:
        if key == "copy.ini":
            continue
        names = [key.replace("%d", str(n)) for n in range(1, 11)] if "%d" in key else [key]
        if "%d" not in key:
            expected.add(key)
        for name in names:
            checks.check(accepts_name(embedded, name), "the key %s is no property" % name)
        if "%d" in key:
            for wrong in ("0", "11", "01", "%d", ""):
                name = key.replace("%d", wrong)
                checks.check(not accepts_name(embedded, name), "%s is a property" % name)
    for name in sorted(second) + ["copy.ini"]:
        checks.check(not accepts_name(embedded, name), "%s is a property" % name)
    extra = set(embedded["properties"]) - expected - {"printer", "_inDesiredState"}
    checks.check(not extra, "properties that are no first name of the key table: %s"
                 % sorted(extra))


QX = "Qx Fax"


def qx(properties):
    return dict({"printer": QX}, **properties)


VALID = [
    ("a number", qx({"image.qfactor": 90})),
    ("a number quoted, as YAML authors write it", qx({"image.qfactor": "90"})),
    ("leading zeros", qx({"image.qfactor": "090"})),
    ("a numbered key", qx({"watermark.watermark_3.type": 1})),
    ("the highest numbered key", qx({"printerredirection.printer_10.name": "Office Laser"})),
    ("only the printer", qx({})),
    ("a decimal", qx({"scaling.horizontal": 1.5})),
    ("a decimal as text", qx({"scaling.horizontal": "1.5"})),
    ("a code stored for any other", qx({"rotate.angle": 0})),
    ("an 8-bit key without a stated range", qx({"image.color2bwthreshold": 255})),
    ("a number without limits, negative", qx({"crop.originx": -20})),
    ("no lower limit stated", qx({"app.apptimeoutinterval": "-5"})),
    ("the password", qx({"email.password": "S3cret pass"})),
    ("the test result", qx({"_inDesiredState": False})),
    ("a whole text of many lines", qx({"general.sentineltemplate": "[%DocName]\r\n" * 2000})),
    ("a text of 259 characters", qx({"save.folder": "C:\\" + "x" * 256})),
    ("two numbers", qx({"printer.9.dmPrintQuality": "200x100"})),
    ("a description file list", qx({"gpd.papersize": "A4;LETTER:A4"})),
]
INVALID = [
    ("a misspelt key", qx({"image.qfactr": 90})),
    ("a key in other letter case", qx({"Image.QFactor": 90})),
    ("a word for a number", qx({"image.qfactor": "ninety"})),
    ("a boolean for a number", qx({"email.ssl": True})),
    ("a fraction for an integer", qx({"image.qfactor": 90.5})),
    ("a number for a text", qx({"save.folder": 5})),
    ("a decimal comma", qx({"scaling.horizontal": "1,5"})),
    ("no printer", {"image.qfactor": 90}),
    ("an empty printer name", {"printer": ""}),
    ("a second name", qx({"general.opacity": 50})),
    ("another second name", qx({"general.startdocfilename": 1})),
    ("the action copy.ini", qx({"copy.ini": "1"})),
    ("numbered key 0", qx({"watermark.watermark_0.type": 1})),
    ("numbered key 11", qx({"watermark.watermark_11.type": 1})),
    ("the numbered key as the table spells it", qx({"watermark.watermark_%d.type": 1})),
    ("above the stated maximum", qx({"image.qfactor": 101})),
    ("above it, quoted", qx({"image.qfactor": "101"})),
    ("below the stated minimum", qx({"general.stsdlgtransparency": 29})),
    ("not one of the codes", qx({"rotate.angle": 45})),
    ("not one of the codes, quoted", qx({"image.compression": "7"})),
    ("a negative 8-bit value", qx({"image.color2bwthreshold": -1})),
    ("a text over 259 characters", qx({"save.folder": "x" * 260})),
    ("a password over 93 characters", qx({"email.password": "x" * 94})),
    ("_inDesiredState as text", qx({"_inDesiredState": "true"})),
    ("a canonical property the resource does not have", qx({"_exist": True})),
    ("a nested object", qx({"image": {"qfactor": 90}})),
]


def check_samples(manifest, checks):
    check = instance_validator(manifest)
    for label, instance in VALID:
        found = errors(check, instance)
        checks.check(not found, "valid sample (%s) refused: %s" % (label, found))
    for label, instance in INVALID:
        checks.check(not check.is_valid(instance), "invalid sample (%s) accepted" % label)


def check_numbers_and_digits_agree(manifest, checks):
    """For each limited integer key, n and "n" are valid together."""
    check = instance_validator(manifest)
    embedded = manifest["schema"]["embedded"]
    limited = [(name.replace("([1-9]|10)", "4").replace("\\", "")[1:-1], rule)
               for name, rule in embedded["patternProperties"].items()]
    limited += list(embedded["properties"].items())
    tried = 0
    for name, rule in limited:
        if "anyOf" not in rule or rule["anyOf"][0].get("type") != "integer":
            continue
        as_number = rule["anyOf"][0]
        top = max(as_number.get("enum", [as_number.get("maximum", 300)])) + 12
        for n in range(-12, top):
            by_number = check.is_valid({"printer": QX, name: n})
            by_digits = check.is_valid({"printer": QX, name: str(n)})
            if by_number != by_digits:
                checks.check(False, "%s: %d is %s, \"%d\" is %s" % (
                    name, n, by_number and "valid" or "invalid", n,
                    by_digits and "valid" or "invalid"))
                break
        tried += 1
    checks.check(tried > 100, "only %d integer keys tried" % tried)


def check_example(manifest, checks):
    with open(EXAMPLE, encoding="utf-8") as f:
        document = yaml.safe_load(f)
    found = errors(validator(schema("config-document.json")), document)
    checks.check(not found, "%s does not validate: %s" % (EXAMPLE, found[:5]))
    check = instance_validator(manifest)
    ours = [r for r in document.get("resources", []) if r.get("type") == RESOURCE_TYPE]
    checks.check(bool(ours), "the example configures no %s instance" % RESOURCE_TYPE)
    for resource in ours:
        found = errors(check, resource.get("properties", {}))
        checks.check(not found, "example instance %r: %s" % (resource.get("name"), found))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", help="the project version (default: CMakeLists.txt's)")
    args = parser.parse_args()
    manifest = load_json(MANIFEST)
    checks = Checks()
    check_against_manifest_schema(manifest, checks)
    check_refusals(manifest, checks)
    check_generated(args.version or project_version(), checks)
    check_key_coverage(manifest, checks)
    check_samples(manifest, checks)
    check_numbers_and_digits_agree(manifest, checks)
    check_example(manifest, checks)
    print("%d checks, %d failed" % (checks.count, len(checks.failed)))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
