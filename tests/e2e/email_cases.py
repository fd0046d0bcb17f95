"""End-to-end cases of the e-mail keys: email.ini and emailbody.txt.

Every e-mail key but email.body loads email.ini, changes one value and writes
the twenty keys the tool writes, in order; a missing email.ini is made in
UTF-16LE, an existing one keeps its encoding. EMAIL_KEY_ROWS runs each key
once on a printer without email.ini; the tables below cover texts outside the
ANSI code page, the rules at the next load, the password's stored form, the
message file in each encoding and keys of other programs.

Import this module through cases.py (which appends EMAIL_CASES to CASES).
"""

import base64

from cases import ABSENT, QX, UNTOUCHED, in_printer, ini_bytes, key_case

INI = in_printer("email.ini")
BODY = in_printer("emailbody.txt")

# The keys the tool writes, in its order, with the values of a printer that
# has no email.ini: the defaults after the rules of the load, whose automatic
# settings of method 0 give port 25, no SSL and authentication 0 (not the
# default 2), so that the next load reads the file as it was written.
WRITTEN = [("enable", "0"), ("method", "0"), ("port", "25"), ("from", ""), ("to", ""), ("cc", ""),
           ("displayname", ""), ("servername", ""), ("username", ""), ("password", ""),
           ("profile", ""), ("priority", "0"), ("ssl", "0"), ("auth", "0"), ("encoding", "21"),
           ("subject", ""), ("zip", "1"), ("maxsize", "5"), ("deletefiles", "0"),
           ("sharedsession", "1")]
# What a load of a file without these keys makes of them.
LOADED = dict(WRITTEN)


def scrambled(password):
    """The stored form: UTF-16LE bytes, each exclusive-or its position, in
    Base64 behind eight asterisks."""
    data = bytes(b ^ (i & 0xFF) for i, b in enumerate(password.encode("utf-16-le")))
    return "********" + base64.b64encode(data).decode("ascii") if password else ""


def new_ini(**values):
    """email.ini as a save on a printer without it makes it: UTF-16LE, the
    twenty keys."""
    return ini_bytes([("email", [(k, values.get(k, v)) for k, v in WRITTEN])])


def edited(keys, values, others=()):
    """A UTF-16LE email.ini holding keys (in order) after the tool wrote the
    twenty keys with values: keys it holds change in place, the others are
    added at the end of section email, before the sections in others."""
    out = list(keys)
    for key, _ in WRITTEN:
        value = values[key]
        for i, (k, _) in enumerate(out):
            if k == key:
                out[i] = (k, value)
                break
        else:
            out.append((key, value))
    return ini_bytes([("email", out)] + list(others))


def email_case(name, assignment, files, prep=()):
    return key_case(name, [QX, assignment], {}, extra_prep=list(prep), extra_files=files)


def on_missing_file(name, assignment, **values):
    return email_case(name, assignment, {INI: new_ini(**values), BODY: ABSENT})


def after_load(name, assignment, keys, values, others=(), body=None):
    """A run on a printer whose email.ini holds keys (UTF-16LE)."""
    prep = [("file", INI, ini_bytes([("email", keys)] + list(others)))]
    files = {INI: edited(keys, dict(LOADED, **values), others)}
    if body is not None:
        prep.append(("file", BODY, body[0]))
        files[BODY] = body[1]
    return email_case(name, assignment, files, prep)


# ---- every key once: (key, value, ini key, stored text) -----------------------
EMAIL_KEY_ROWS = [
    ("email.enable", "1", "enable", "1"),
    ("email.method", "1", "method", "1"),
    ("email.port", "587", "port", "587"),
    ("email.from", "fax@example.com", "from", "fax@example.com"),
    ("email.to", "office@example.com", "to", "office@example.com"),
    ("email.cc", "boss@example.com", "cc", "boss@example.com"),
    ("email.displayname", "Fax Printer", "displayname", "Fax Printer"),
    ("email.servername", "smtp.example.com", "servername", "smtp.example.com"),
    ("email.username", "faxuser", "username", "faxuser"),
    ("email.priority", "3", "priority", "3"),
    ("email.ssl", "1", "ssl", "1"),
    ("email.auth", "4", "auth", "4"),
    ("email.encoding", "7", "encoding", "7"),
    ("email.subject", "Fax [%DocName]", "subject", "Fax [%DocName]"),
    ("email.zip", "0", "zip", "0"),
    ("email.maxsize", "8", "maxsize", "8"),
    ("email.deletefiles", "1", "deletefiles", "1"),
    ("email.profile", "Outlook", "profile", "Outlook"),
    ("email.sharedsession", "0", "sharedsession", "0"),
    ("email.password", "S3cret pass", "password", scrambled("S3cret pass")),
]
EMAIL_KEYS = [row[0] for row in EMAIL_KEY_ROWS] + ["email.body"]

EMAIL_CASES = [on_missing_file("key %s=%s" % (key, value), key + "=" + value, **{ini_key: stored})
               for key, value, ini_key, stored in EMAIL_KEY_ROWS]
EMAIL_CASES.append(email_case("key email.body=Hello", "email.body=Please find the fax attached.",
                              {BODY: "\ufeffPlease find the fax attached.".encode("utf-16-le"),
                               INI: ABSENT}))

# ---- texts outside the ANSI code page -------------------------------------------
# A new email.ini is UTF-16LE, so they are stored as given; an existing ANSI
# file stays ANSI (its texts in the ANSI code page).
ANSI_INI = "[email]\r\nbcc=hidden@example.com\r\n"
ANSI_EDITED = ANSI_INI + "".join("%s=%s\r\n" % kv
                                 for kv in dict(LOADED, subject="Gr\u00fc\u00dfe").items())
EMAIL_CASES += [
    on_missing_file("email: a Greek subject survives on a printer without email.ini",
                    "email.subject=\u03a6\u03b1\u03be \u03b1\u03c0\u03cc [%DocName]",
                    subject="\u03a6\u03b1\u03be \u03b1\u03c0\u03cc [%DocName]"),
    on_missing_file("email: a Cyrillic display name survives on a printer without email.ini",
                    "email.displayname=\u0424\u0430\u043a\u0441 \u2014 \u00c9t\u00e9",
                    displayname="\u0424\u0430\u043a\u0441 \u2014 \u00c9t\u00e9"),
    email_case("email: an ANSI email.ini stays ANSI", "email.subject=Gr\u00fc\u00dfe",
               {INI: ANSI_EDITED.encode("cp1252")},
               prep=[("file", INI, ANSI_INI.encode("cp1252"))]),
]

# ---- values and the rules at the next load ------------------------------------
EMAIL_CASES += [
    on_missing_file("email: port 587 on a missing file is written with method 0 and auth 0",
                    "email.port=587", port="587"),
    after_load("email: port 587 with method 0 and no mxautosettings is written",
               "email.port=587", [("method", "0"), ("port", "110")], {"port": "587"}),
    after_load("email: the next load turns port 587 back into 25",
               "email.subject=Fax", [("method", "0"), ("port", "587")], {"subject": "Fax"}),
    after_load("email: mxautosettings 0 keeps port and ssl",
               "email.subject=Fax", [("port", "587"), ("ssl", "1"), ("auth", "3"),
                                     ("mxautosettings", "0")],
               {"subject": "Fax", "port": "587", "ssl": "1", "auth": "3"}),
    on_missing_file("email: method 7 is written as 0, as the next load reads it", "email.method=7",
                    method="0"),
    on_missing_file("email: auth 9 is written as 2", "email.auth=9", auth="2"),
    after_load("email: method 7 reads as 0 at the next load", "email.enable=1",
               [("method", "7"), ("port", "465")], {"enable": "1", "method": "0"}),
    on_missing_file("email: maxsize -1 is written as 10", "email.maxsize=-1", maxsize="10"),
    on_missing_file("email: maxsize 99 is written as 10", "email.maxsize=99", maxsize="10"),
    after_load("email: the bounds at the next load", "email.enable=1",
               [("method", "1"), ("priority", "5"), ("auth", "9"), ("maxsize", "-3"),
                ("encoding", "-1"), ("maxfiles", "900")],
               {"enable": "1", "method": "1", "priority": "0", "auth": "2", "maxsize": "10",
                "encoding": "22"}),
    on_missing_file("email: several addresses are one text", "email.to=a@x.org; b@y.org,c@z.net",
                    to="a@x.org; b@y.org,c@z.net"),
]

# ---- the password -------------------------------------------------------------
PASSWORDS = ["a", "ab", "abc", "********", "***starts with asterisks",
             "P\u00e4ss w\u00f6rd \u20ac", "x" * 46, "y" * 92, "z" * 93]
EMAIL_CASES += [
    on_missing_file("email: password of %d characters is stored scrambled" % len(p),
                    "email.password=" + p, password=scrambled(p))
    for p in PASSWORDS
] + [
    after_load("email: stored password of %d characters comes back the same" % len(p),
               "email.enable=1", [("password", scrambled(p))],
               {"enable": "1", "password": scrambled(p)})
    for p in PASSWORDS
] + [
    after_load("email: a plain-text password is accepted and stored scrambled", "email.enable=1",
               [("password", "hand written")], {"enable": "1", "password": scrambled("hand written")}),
    email_case("email: a password of 94 characters is refused", "email.password=" + "q" * 94,
               {INI: UNTOUCHED},
               prep=[("file", INI, ini_bytes([("email", [("password", scrambled("old"))])]))]),
    email_case("email: a refused password makes no email.ini", "email.password=" + "q" * 94,
               {INI: ABSENT, BODY: ABSENT}),
]

# ---- the message text -------------------------------------------------------------
TEXT = "Sehr geehrte Damen und Herren,\r\nanbei das Fax. Gr\u00fc\u00dfe \u20ac"
LE = "\ufeff".encode("utf-16-le") + TEXT.encode("utf-16-le")
BODIES = [
    ("UTF-16LE stays as it is", LE, UNTOUCHED),
    ("UTF-16BE is rewritten as UTF-16LE", "\ufeff".encode("utf-16-be") + TEXT.encode("utf-16-be"), LE),
    ("UTF-8 with mark is rewritten as UTF-16LE", "\ufeff".encode("utf-8") + TEXT.encode("utf-8"), LE),
    ("ANSI is rewritten as UTF-16LE", TEXT.encode("cp1252"), LE),
    ("UTF-8 without mark is read as ANSI", "\u00fc".encode("utf-8"),
     "\ufeff\u00c3\u00bc".encode("utf-16-le")),
    ("an empty file stays", b"", UNTOUCHED),
    ("the mark alone stays", b"\xff\xfe", UNTOUCHED),
]
EMAIL_CASES += [
    after_load("email: message file in " + name, "email.subject=Fax", [], {"subject": "Fax"},
               body=(before, after))
    for name, before, after in BODIES
] + [
    email_case("email: an empty body is the mark alone", "email.body=",
               {BODY: b"\xff\xfe", INI: ABSENT}),
    email_case("email: email.body replaces a UTF-8 message file", "email.body=New text",
               {BODY: "\ufeffNew text".encode("utf-16-le"), INI: ABSENT},
               prep=[("file", BODY, "\ufeffold and longer text".encode("utf-8"))]),
]

# ---- keys of other programs ----------------------------------------------------------
EMAIL_CASES += [
    after_load("email: keys of other programs survive", "email.cc=x@example.com",
               [("bcc", "hidden@example.com"), ("attach", "C:\\Faxes\\cover.pdf"), ("mime", "0"),
                ("html", "1"), ("maxfiles", "42"), ("resolve", "1"), ("signature", "yes")],
               {"cc": "x@example.com"}, others=[("other", [("key", "value")])]),
]
