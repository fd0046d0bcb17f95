#!/usr/bin/env python3
"""Runs ovrixctl as the DSC engine runs a command resource, from its manifest.

    dsc_harness.py --build build/linux [--manifest FILE] [--document FILE]
    dsc_harness.py --build build/windows --backend wine

The engine cannot be installed here, so this does its work, as the DSC
documents describe it (each rule below names its page; the pages are those
of the DSC repository's docs folder, copied with the schemas in
tests/dsc/schemas): it takes the executable, arguments and input kind of each
operation from the manifest, sends the instance as compact JSON on standard
input, names a failure by the manifest's exitCodes, and validates every line
printed against the operation's stdout schema and every state against the
manifest's instance schema. On top of that it runs, for a configuration
document, what `dsc config get`, `dsc config test` and `dsc config set
[--what-if]` do for each instance.

Scenario, on a fresh machine with the test printers:
- the worked document examples/dsc/printer.dsc.yaml: get, test (not
  in the desired state), what-if (writes nothing: every file hashed before
  and after, device modes and forms too), set (prints what what-if
  predicted), test again (in the desired state), set again (changes and
  writes nothing);
- get of the printer alone names every key, export prints the same line;
- the password is never printed and is judged by its stored form;
- bad instances are refused with nothing written: exit 2 for text that is
  not JSON, not an object, an unknown property (a second name too), a value
  of the wrong type, no printer; exit 3 for a printer that is not the
  product's; nothing on standard output and one line on standard error;
- whatever ovrixcfg stores for a key with limits in the instance schema, get
  prints within them (the engine validates what get prints).

The backend is the machine the resource runs on: `linux` runs the Linux build
over an emulated machine, `wine` the Windows build (ovrixctl.exe) under Wine
in a prefix kept in the build folder, as tests/ctl/ctl_e2e.py does.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
ROOT = os.path.dirname(TESTS)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(TESTS, "ctl"))
import check_manifest  # noqa: E402  (the validators over the copied schemas)
import ctl_e2e  # noqa: E402  (the machines of the ovrixctl tests)
sys.path.insert(0, os.path.join(TESTS, "e2e"))
import run_e2e  # noqa: E402  (Wine's noise on standard error)

QX = ctl_e2e.QX
PLAIN = ctl_e2e.PLAIN
DOCUMENT = os.path.join(ROOT, "examples", "dsc", "printer.dsc.yaml")


class LinuxMachine:
    """The Linux build over a fresh emulated machine with the test printers."""

    def __init__(self, build, folder):
        self.build = build
        self.machine = ctl_e2e.Machine(build, folder)
        self.env = self.machine.env

    def command(self, executable):
        """The command line that starts the manifest's executable."""
        return [os.path.join(self.build, executable)]

    def cfg(self, *args):
        return self.machine.cfg(*args)

    def state(self):
        return self.machine.state()

    def stderr_lines(self, text):
        return text.splitlines()


class WineMachine:
    """The Windows build under Wine: one prefix in the build folder with the
    test printers, put back to its start for each machine asked for."""

    def __init__(self, build, folder):
        self.build = build
        self.machine = ctl_e2e.WineMachine(build, os.path.join(build, "dsc-wineprefix"))
        self.machine.reset()
        self.env = self.machine.backend.env

    def command(self, executable):
        return self.machine.backend.launcher() + [os.path.join(self.build, executable + ".exe")]

    def cfg(self, *args):
        return self.machine.cfg(*args)

    def state(self):
        return self.machine.state()

    def stderr_lines(self, text):
        """Wine's own complaints are not the program's output."""
        return [line for line in text.splitlines() if not line.startswith(run_e2e.WINE_NOISE)]


BACKENDS = {"linux": LinuxMachine, "wine": WineMachine}


class Invocation:
    def __init__(self, operation, instance, done, exit_codes):
        self.operation = operation
        self.instance = instance
        self.code = done.returncode
        self.stdout = done.stdout.decode("utf-8", "replace")
        self.stderr = done.stderr.decode("utf-8", "replace")
        # reference-schemas-resource-manifest-root.md, exitCodes: 0 is
        # success, any other code an error, named by the manifest's table.
        self.meaning = exit_codes.get(str(self.code), "Success" if self.code == 0 else "Error")

    def __str__(self):
        return "%s of %s: exit %d (%s) %s" % (self.operation, json.dumps(self.instance)[:120],
                                              self.code, self.meaning, self.stderr.strip()[:300])


class Engine:
    """What the DSC engine does with one command resource."""

    def __init__(self, manifest, machine, checks):
        self.manifest = manifest
        self.machine = machine
        self.checks = checks
        self.instance_check = check_manifest.instance_validator(manifest)
        self.stdout_checks = {op: check_manifest.validator(check_manifest.schema(
            "stdout/%s.json" % op)) for op in ("get", "set", "test", "whatIf", "export")}

    def invoke(self, operation, instance, text=None):
        """Runs one operation. reference-schemas-resource-manifest-get.md (and
        the set, test, whatIf and export pages): the executable with the
        manifest's args; with input `stdin` the instance goes to standard
        input as compact JSON, no spaces or newlines between properties.
        text, when given, is sent instead: input the engine would never send."""
        method = self.manifest[operation]
        args = method.get("args", [])
        if any(not isinstance(arg, str) for arg in args) or method.get("input") != "stdin":
            raise NotImplementedError("only string args and input stdin are played")
        shown = instance if text is None else text
        if text is None:
            text = "" if instance is None else json.dumps(instance, separators=(",", ":"),
                                                         ensure_ascii=False)
        done = subprocess.run(self.machine.command(method["executable"]) + args,
                              input=text.encode("utf-8"), env=self.machine.env,
                              capture_output=True, timeout=300)
        self.last = Invocation(operation, shown, done,
                               self.manifest.get("exitCodes", {}))
        return self.last

    def lines(self, run, expected):
        """The JSON Lines printed, each validated against the operation's
        stdout schema (reference-schemas-resource-stdout-*.md)."""
        self.checks.check(run.code == 0, str(run))
        if run.code != 0:
            return None
        try:
            parsed = [json.loads(line) for line in run.stdout.splitlines()]
        except ValueError as error:
            self.checks.check(False, "%s printed a line that is not JSON: %s" % (run, error))
            return None
        self.checks.check(expected is None or len(parsed) == expected,
                          "%s printed %d lines, not %s" % (run, len(parsed), expected))
        for value in parsed:
            found = check_manifest.errors(self.stdout_checks[run.operation], value)
            self.checks.check(not found, "%s: a line against the stdout schema: %s"
                              % (run, found[:3]))
        return parsed if expected is None or len(parsed) == expected else None

    def state(self, run, value):
        """A state line must be a valid instance (reference-schemas-resource-
        stdout-get.md: DSC raises an error otherwise); the password is never
        returned (concepts-resources-properties.md, write-only properties)."""
        found = check_manifest.errors(self.instance_check, value)
        self.checks.check(isinstance(value, dict) and not found,
                          "%s: a state against the instance schema: %s" % (run, found[:3]))
        self.checks.check(isinstance(value, dict) and "email.password" not in value,
                          "%s printed the password" % run)
        return value

    def diff(self, run, value):
        """stateAndDiff's second line: unique names of the resource's
        properties (reference-schemas-resource-stdout-set.md), never
        _inDesiredState (reference-schemas-resource-stdout-test.md)."""
        embedded = self.manifest["schema"]["embedded"]
        strange = [name for name in value if name == "_inDesiredState"
                   or not check_manifest.accepts_name(embedded, name)]
        self.checks.check(not strange, "%s: the diff names no properties %s" % (run, strange))
        return value

    def get(self, instance):
        run = self.invoke("get", instance)
        parsed = self.lines(run, 1)
        return parsed and self.state(run, parsed[0])

    def with_diff(self, operation, instance):
        """test, set and whatIf with return stateAndDiff: the state, then the
        array of names (reference-schemas-resource-manifest-test.md, -set.md,
        -whatif.md, "return")."""
        if self.manifest[operation].get("return") != "stateAndDiff":
            raise NotImplementedError("only return stateAndDiff is played")
        run = self.invoke(operation, instance)
        parsed = self.lines(run, 2)
        if not parsed:
            return None
        state = self.state(run, parsed[0])
        if operation == "test":
            # reference-schemas-resource-stdout-test.md: the state includes
            # _inDesiredState.
            self.checks.check(isinstance(state.get("_inDesiredState"), bool),
                              "%s: no _inDesiredState in %s" % (run, state))
        return state, self.diff(run, parsed[1])

    def export(self, instance):
        """reference-schemas-resource-manifest-export.md: every instance as a
        JSON Line, each valid against the instance schema."""
        run = self.invoke("export", instance)
        parsed = self.lines(run, None)
        return parsed and [self.state(run, value) for value in parsed]

    # ---- configuration documents ----------------------------------------

    def instances(self, document):
        """The document's instances of this resource, each validated before
        any operation (concepts-resources-properties.md: an invalid instance
        is an error and the resource is not invoked)."""
        found = check_manifest.errors(check_manifest.validator(
            check_manifest.schema("config-document.json")), document)
        self.checks.check(not found, "the document against its schema: %s" % found[:3])
        out = []
        for resource in document["resources"]:
            if resource["type"] != self.manifest["type"]:
                continue
            found = check_manifest.errors(self.instance_check, resource["properties"])
            self.checks.check(not found, "instance %r: %s" % (resource["name"], found[:3]))
            if not found:
                out.append(resource["properties"])
        return out

    def config_get(self, document):
        # concepts-resources-operations.md, Get: `dsc config get` gets each
        # instance's actual state.
        return [self.get(instance) for instance in self.instances(document)]

    def config_test(self, document):
        # concepts-resources-capabilities.md, test: a manifest that defines
        # test is invoked for it; only without it would DSC get and compare.
        if "test" not in self.manifest:
            raise NotImplementedError("the synthetic test is not played")
        return [self.with_diff("test", instance) for instance in self.instances(document)]

    def config_set(self, document, what_if=False):
        if what_if:
            # reference-schemas-resource-manifest-whatif.md: with whatIf
            # defined DSC invokes it; only without it would DSC make the
            # result from a test.
            if "whatIf" not in self.manifest:
                raise NotImplementedError("the synthetic what-if is not played")
            return [self.with_diff("whatIf", instance) for instance in self.instances(document)]
        # reference-schemas-resource-manifest-set.md, implementsPretest: true
        # means DSC does not call test before set.
        if not self.manifest["set"].get("implementsPretest"):
            raise NotImplementedError("a test before set is not played")
        return [self.with_diff("set", instance) for instance in self.instances(document)]


# ---- the scenario -------------------------------------------------------

def unchanged(machine, before, checks, what):
    after = machine.state()
    moved = ctl_e2e.differences(before, after)
    checks.check(not moved, "%s wrote %s" % (what, moved[:6]))


def named(instance):
    """The properties a state names for an instance: every one but the password."""
    return {key for key in instance if key != "email.password"}


def scenario_document(engine, machine, document, checks):
    instances = engine.instances(document)
    checks.check(len(instances) == 1, "the document has %d valid instances of the resource, "
                 "not 1" % len(instances))
    if len(instances) != 1:
        return
    instance = instances[0]
    (got,) = engine.config_get(document)
    checks.check(got and set(got) == named(instance),
                 "get names %s, the instance %s" % (got and sorted(got), sorted(instance)))

    (tested,) = engine.config_test(document)
    checks.check(tested and tested[0]["_inDesiredState"] is False and tested[1],
                 "a fresh printer is in the document's state: %s" % (tested,))
    checks.check(tested and {k: v for k, v in tested[0].items() if k != "_inDesiredState"} == got,
                 "test's state %s differs from get's %s" % (tested and tested[0], got))

    before = machine.state()
    (predicted,) = engine.config_set(document, what_if=True)
    unchanged(machine, before, checks, "what-if")

    (done,) = engine.config_set(document)
    checks.check(done == predicted, "set printed %s, what-if predicted %s" % (done, predicted))
    checks.check(done and tested and sorted(done[1]) == sorted(tested[1]),
                 "set changed %s, test found out of state %s" % (done and done[1],
                                                                 tested and tested[1]))
    checks.check(done and set(done[0]) == named(instance),
                 "set's state names %s" % (done and sorted(done[0])))
    checks.check(engine.get(instance) == (done and done[0]),
                 "get after set differs from set's state %s" % (done and done[0],))

    (again,) = engine.config_test(document)
    checks.check(again and again[0]["_inDesiredState"] is True and again[1] == [],
                 "after set the printer is not in the document's state: %s" % (again,))
    # The document's folder is stored with its final backslash: the state
    # differs from the text asked, and test still counts it as in state,
    # which DSC's synthetic test would not.
    if "save.folder" in instance and done:
        checks.check(done[0]["save.folder"] == instance["save.folder"].rstrip("\\") + "\\",
                     "save.folder stored as %r" % done[0]["save.folder"])

    before = machine.state()
    (repeated,) = engine.config_set(document)
    checks.check(repeated and repeated[1] == [], "set of a printer in state changed %s"
                 % (repeated and repeated[1]))
    unchanged(machine, before, checks, "set of a printer in state")


def scenario_every_key(engine, checks):
    """get of the printer alone names every key under its first name, each
    numbered key for 1 to 10; export prints the same line."""
    everything = engine.get({"printer": QX})
    embedded = engine.manifest["schema"]["embedded"]
    expected = set(embedded["properties"]) - {"_inDesiredState", "email.password"}
    for pattern, _ in embedded["patternProperties"].items():
        key = pattern[1:-1].replace("\\", "")
        expected.update(key.replace("([1-9]|10)", str(n)) for n in range(1, 11))
    checks.check(everything and set(everything) == expected,
                 "get of the printer alone: missing %s, more %s" % (
                     sorted(expected - set(everything or {}))[:8],
                     sorted(set(everything or {}) - expected)[:8]))
    for filter_instance in (None, {"printer": QX}):
        exported = engine.export(filter_instance)
        checks.check(exported == [everything], "export of %s: %s lines, not get's line"
                     % (filter_instance, exported and len(exported)))


def scenario_password(engine, machine, checks):
    secret = "S3cret pass"
    desired = {"printer": QX, "email.password": secret}
    done = engine.with_diff("set", desired)
    checks.check(done and done[1] == ["email.password"], "set of a password: %s" % (done,))
    for password, in_state in ((secret, True), ("Other pass", False)):
        tested = engine.with_diff("test", {"printer": QX, "email.password": password})
        run = engine.last
        checks.check(tested and tested[0]["_inDesiredState"] is in_state
                     and tested[1] == ([] if in_state else ["email.password"]),
                     "test of %s password: %s" % ("the same" if in_state else "another", tested))
        checks.check(password not in run.stdout + run.stderr, "test printed the password")
    before = machine.state()
    again = engine.with_diff("set", desired)
    checks.check(again and again[1] == [], "set of the same password changed %s" % (again,))
    unchanged(machine, before, checks, "set of the same password")


def scenario_round_trip(engine, backend, build, folder, checks):
    """export of a configured printer is a document: set on a fresh printer
    (another machine) brings it to that state, test says so, and a second
    set changes nothing."""
    exported = engine.export({"printer": QX})
    if not exported:
        return
    machine = backend(build, folder)
    target = Engine(engine.manifest, machine, checks)
    done = target.with_diff("set", exported[0])
    checks.check(done and done[1], "set of an export on a fresh printer changed nothing")
    tested = target.with_diff("test", exported[0])
    checks.check(tested and tested[0]["_inDesiredState"] is True and tested[1] == [],
                 "the fresh printer is not in the exported state: %s" % (tested and tested[1],))
    before = machine.state()
    again = target.with_diff("set", exported[0])
    checks.check(again and again[1] == [], "the second set of the export changed %s"
                 % (again and again[1],))
    unchanged(machine, before, checks, "the second set of the export")


# (what, standard input, exit code); each refused by every operation.
BAD_INSTANCES = [
    ("text that is not JSON", '{"printer": "Qx Fax", "image.qfactor": 9', 2),
    ("not an object", '["Qx Fax", 90]', 2),
    ("an unknown property", {"printer": QX, "image.qfactr": 90}, 2),
    ("a second name", {"printer": QX, "general.opacity": 50}, 2),
    ("a word for a number", {"printer": QX, "image.qfactor": "ninety"}, 2),
    ("a boolean for a number", {"printer": QX, "image.qfactor": True}, 2),
    ("no printer", {"image.qfactor": 90}, 2),
    ("a printer that is not the product's", {"printer": PLAIN, "image.qfactor": 90}, 3),
    ("no such printer", {"printer": "No Such Printer", "image.qfactor": 90}, 3),
]


def scenario_bad_instances(engine, machine, checks):
    before = machine.state()
    for what, given, code in BAD_INSTANCES:
        for operation in ("get", "test", "whatIf", "set"):
            if isinstance(given, str):
                run = engine.invoke(operation, None, text=given)
            else:
                run = engine.invoke(operation, given)
            checks.check(run.code == code, "%s, %s: exit %d (%s), not %d"
                         % (what, operation, run.code, run.meaning, code))
            checks.check(run.stdout == "", "%s, %s: printed %r" % (what, operation,
                                                                  run.stdout[:100]))
            lines = machine.stderr_lines(run.stderr)
            checks.check(len(lines) == 1, "%s, %s: %d lines on standard error: %r"
                         % (what, operation, len(lines), run.stderr[:300]))
        if not isinstance(given, str) and "printer" in given and code == 2:
            # The engine itself refuses these before invoking the resource.
            checks.check(not engine.instance_check.is_valid(given),
                         "the instance schema accepts %s" % what)
    unchanged(machine, before, checks, "bad instances")


def scenario_limits(engine, machine, checks, values=("-1", "999", "4294967295", "7", "abc")):
    """Whatever ovrixcfg stores for a key with limits, get prints a value
    within them: the engine validates get's output against the same schema
    that limits the desired state."""
    embedded = engine.manifest["schema"]["embedded"]
    limited = [(key, rule) for key, rule in embedded["properties"].items()
               if "anyOf" in rule and len(rule["anyOf"][0]) > 1]
    limited += [(pattern[1:-1].replace("\\", "").replace("([1-9]|10)", "2"), rule)
                for pattern, rule in embedded["patternProperties"].items()
                if "anyOf" in rule and len(rule["anyOf"][0]) > 1]
    for key, _ in limited:
        for value in values:
            machine.cfg(QX, "%s=%s" % (key, value))
            failed = len(checks.failed)
            engine.get({"printer": QX, key: 1})
            if len(checks.failed) > failed:
                print("     (after ovrixcfg %s=%s)" % (key, value))
    checks.check(len(limited) > 30, "only %d keys with limits" % len(limited))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the folder of the built programs")
    parser.add_argument("--backend", choices=sorted(BACKENDS), default="linux")
    parser.add_argument("--manifest", default=check_manifest.MANIFEST)
    parser.add_argument("--document", default=DOCUMENT)
    parser.add_argument("--quick", action="store_true",
                        help="fewer stored values per key with limits (the sanitizer build)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    manifest = check_manifest.load_json(args.manifest)
    with open(args.document, encoding="utf-8") as f:
        document = yaml.safe_load(f)
    checks = ctl_e2e.Checks()
    scratch = tempfile.mkdtemp(prefix="dsc-harness-")
    try:
        backend = BACKENDS[args.backend]
        machine = backend(build, os.path.join(scratch, "document"))
        engine = Engine(manifest, machine, checks)
        scenario_document(engine, machine, document, checks)
        scenario_every_key(engine, checks)
        scenario_password(engine, machine, checks)
        scenario_bad_instances(engine, machine, checks)
        scenario_round_trip(engine, backend, build, os.path.join(scratch, "fresh"), checks)
        machine = backend(build, os.path.join(scratch, "limits"))
        scenario_limits(Engine(manifest, machine, checks), machine, checks,
                        ("999", "abc") if args.quick else ("-1", "999", "4294967295", "7", "abc"))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d checks, %d failed" % (checks.count, len(checks.failed)))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
