// E-mail settings on an emulated machine: the loader's defaults and rules,
// the message file in its four encodings (odd lengths and a 50 MB file
// too), the writer's keys and their order, a new email.ini in UTF-16LE (an
// existing one keeps its encoding), the handlers through whole runs (the
// message text handed on unchanged, a too long password refused), and keys
// of other programs left alone.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "features/email_settings.h"
#include "features/password_scramble.h"
#include "printer_runs_fixture.h"
#include "util/text.h"

namespace {

// The printer whose folder holds email.ini and the message file in every test below.
constexpr char16_t kPrinter[] = u"Qx Fax";

// Converts to UTF-8, both to build file contents and to compare loaded texts with plain strings.
std::string Narrow(const std::u16string& text) { return emu::ToUtf8(text.c_str()); }

// Writes each UTF-16 unit as two bytes in the chosen order, with no mark. For example, u"a" gives
// "a\0" little-endian or "\0a" big-endian.
std::string Utf16Bytes(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// FF FE mark followed by little-endian units. This is the form the body writer produces and the
// loader flags with bodyFileIsUtf16Le.
std::string Le(const std::u16string& text) { return "\xFF\xFE" + Utf16Bytes(text, false); }

// Releases the record at the end of a scope.
struct Loaded {
  // LoadEmailSettings may return null. The destructor hands the record to ReleaseEmailSettings
  // null or not, so a failed load still runs through the release call.
  EmailRecord* record;
  explicit Loaded(const char16_t* printer) : record(LoadEmailSettings(printer)) {}
  ~Loaded() { ReleaseEmailSettings(record); }
  EmailRecord* operator->() const { return record; }
  // Builds the text from bodyLength rather than a terminator, so zero characters inside the
  // message survive. A null body shows as "<absent>", which is distinct from an empty body.
  std::u16string Body() const {
    return record->body == nullptr ? u"<absent>" : std::u16string(record->body, record->bodyLength);
  }
};

// Runs the product's printer handlers and points their debug log at a file in the test root, so
// tests can search what was logged.
class EmailSettings : public ProductPrinterRuns {
 protected:
  void SetUp() override {
    ProductPrinterRuns::SetUp();
    debugLog_ = root_ + "/debug-output.txt";
    setenv("OVRIXEMU_DEBUG_LOG", debugLog_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("OVRIXEMU_DEBUG_LOG");
    ProductPrinterRuns::TearDown();
  }

  // Both files live in the printer's own folder given by PrinterFile.
  static std::u16string Ini() { return PrinterFile(u"email.ini"); }
  static std::u16string BodyFile() { return PrinterFile(u"emailbody.txt"); }

  // Reads one key of the [email] section through the platform's profile reader. An absent key
  // comes back as "<missing>".
  static std::u16string Value(const char16_t* key) {
    TextBuffer value = {};
    plat::GetPrivateProfileStringW(u"email", key, u"<missing>", value, kTextCapacity, Ini().c_str());
    return value;
  }

  // email.ini in UTF-16LE with the given lines after [email].
  void PutIni(const std::string& lines) { PutFile(Ini(), Utf16File("[email]\r\n" + lines)); }

  // The whole debug log in binary; empty if nothing was logged.
  std::string DebugOutput() const {
    std::ifstream in(debugLog_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string debugLog_;
};

// The rules apply to the defaults as to a file's values, so the first file
// written is what the next load gives.
TEST_F(EmailSettings, WithoutEmailIniTheDefaultsFollowTheRules) {
  // With neither email.ini nor a message file, every field comes from the loader's defaults after
  // its rules have run.
  Loaded loaded(kPrinter);
  ASSERT_NE(loaded.record, nullptr);
  EXPECT_EQ(loaded->enable, 0);
  EXPECT_EQ(loaded->method, 0);
  EXPECT_EQ(loaded->port, 25);
  EXPECT_EQ(loaded->auth, 0);  // 2, made 0 by the automatic settings of method 0
  EXPECT_EQ(loaded->mime, 1);
  EXPECT_EQ(loaded->encoding, 21);
  EXPECT_EQ(loaded->zip, 1);
  EXPECT_EQ(loaded->maxsize, 5);
  EXPECT_EQ(loaded->maxfiles, 100);
  EXPECT_EQ(loaded->mxautosettings, 1);
  EXPECT_EQ(loaded->sharedsession, 1);
  EXPECT_EQ(loaded->from[0], 0);
  EXPECT_EQ(loaded->body, nullptr);
}

// Each row writes only its own lines, so every other key takes its default; the member pointer
// picks the one field checked. The rows show the order: method is clamped first, then the
// automatic settings follow. With method 0 and mxautosettings not 0, those settings force port 25,
// ssl 0 and auth 0.
TEST_F(EmailSettings, RulesAfterLoadingInTheirOrder) {
  const struct {
    const char* name;
    std::string lines;
    int32_t EmailRecord::*field;
    int32_t expected;
  } cases[] = {
      {"method 7 becomes 0", "method=7\r\nmxautosettings=0\r\n", &EmailRecord::method, 0},
      {"method -1 becomes 0", "method=-1\r\n", &EmailRecord::method, 0},
      {"method 2 stays", "method=2\r\n", &EmailRecord::method, 2},
      {"priority 4 becomes 0", "priority=4\r\n", &EmailRecord::priority, 0},
      {"priority 3 stays", "priority=3\r\n", &EmailRecord::priority, 3},
      {"auth 5 becomes 2", "method=1\r\nauth=5\r\n", &EmailRecord::auth, 2},
      {"auth 4 stays", "method=1\r\nauth=4\r\n", &EmailRecord::auth, 4},
      {"auth 5 becomes 0 with the automatic settings", "auth=5\r\n", &EmailRecord::auth, 0},
      {"maxsize -1 becomes 10", "maxsize=-1\r\n", &EmailRecord::maxsize, 10},
      {"maxsize 99 becomes 10", "maxsize=99\r\n", &EmailRecord::maxsize, 10},
      {"maxsize 0 stays", "maxsize=0\r\n", &EmailRecord::maxsize, 0},
      {"port 587 with method 0 and no mxautosettings key becomes 25", "port=587\r\n",
       &EmailRecord::port, 25},
      {"ssl 1 with method 0 becomes 0", "ssl=1\r\n", &EmailRecord::ssl, 0},
      {"port 587 with mxautosettings 0 stays", "port=587\r\nmxautosettings=0\r\n",
       &EmailRecord::port, 587},
      {"port 587 with method 1 stays", "method=1\r\nport=587\r\nssl=1\r\n", &EmailRecord::port, 587},
      {"method 9 is 0 before the automatic settings", "method=9\r\nport=465\r\n", &EmailRecord::port, 25},
      {"encoding -1 becomes 22", "encoding=-1\r\n", &EmailRecord::encoding, 22},
      {"encoding 23 becomes 22", "encoding=23\r\n", &EmailRecord::encoding, 22},
      {"encoding 0 stays", "encoding=0\r\n", &EmailRecord::encoding, 0},
      {"maxfiles 501 becomes 500", "maxfiles=501\r\n", &EmailRecord::maxfiles, 500},
      {"maxfiles -5 becomes 500", "maxfiles=-5\r\n", &EmailRecord::maxfiles, 500},
      {"an empty file: defaults, then the automatic settings", "", &EmailRecord::auth, 0},
  };
  // PutIni replaces the whole file on each row, so nothing carries over from one row to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutIni(c.lines);
    Loaded loaded(kPrinter);
    ASSERT_NE(loaded.record, nullptr);
    EXPECT_EQ(loaded.record->*c.field, c.expected);
  }
}

// Only outer spaces are trimmed; the address list keeps its own separators. A password led by
// eight asterisks is unscrambled, and one without them is taken as plain text.
TEST_F(EmailSettings, TextsAreTrimmedAndThePasswordUnscrambled) {
  PutIni("from=  me@example.com  \r\nto=a@x.org; b@y.org, c@z.net\r\npassword=" +
         Narrow(u"********cwFnA2cFdAdtCX4L") + "\r\nsubject=Fax [%Page]\r\n");
  Loaded loaded(kPrinter);
  EXPECT_EQ(Narrow(loaded->from), "me@example.com");
  EXPECT_EQ(Narrow(loaded->to), "a@x.org; b@y.org, c@z.net");
  EXPECT_EQ(Narrow(loaded->password), "secret");
  EXPECT_EQ(Narrow(loaded->subject), "Fax [%Page]");
  PutIni("password=  plain text  \r\n");
  Loaded plain(kPrinter);
  EXPECT_EQ(Narrow(plain->password), "plain text");
}

// The mark picks the decoding: FF FE, FE FF and EF BB BF choose UTF-16LE, UTF-16BE and UTF-8.
// Anything else is ANSI, so unmarked UTF-8 for one character reads as two. Only a UTF-16LE file of
// even length is flagged. A zero-byte file yields no body, while a lone mark yields an empty one.
TEST_F(EmailSettings, MessageFileInEachEncoding) {
  const std::u16string text = u"Gr\u00fc\u00dfe \u20ac\r\nzweite Zeile";
  const struct {
    const char* name;
    std::string bytes;
    std::u16string body;
    bool isLe;
  } cases[] = {
      {"UTF-16LE", Le(text), text, true},
      {"UTF-16BE", "\xFE\xFF" + Utf16Bytes(text, true), text, false},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + Narrow(text), text, false},
      {"UTF-8 without mark is ANSI", Narrow(u"\u00fc"), u"\u00c3\u00bc", false},
      {"ANSI", "Gr\xFC\xDF" "e \x80", u"Gr\u00fc\u00dfe \u20ac", false},
      {"UTF-16LE mark alone", "\xFF\xFE", u"", true},
      {"UTF-16BE mark alone", "\xFE\xFF", u"", false},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", u"", false},
      {"one byte", "\xFF", u"\u00ff", false},
      {"two bytes without mark", "ab", u"ab", false},
      // The zero byte behind an odd UTF-16 file completes its last unit.
      {"UTF-16LE of odd length", std::string("\xFF\xFE" "a\0b", 5), u"ab", false},
      {"UTF-16BE of odd length", std::string("\xFE\xFF\0a\x01", 5), u"a\u0100", false},
      {"UTF-16LE mark and one byte", "\xFF\xFE" "c", u"c", false},
      // Zero characters are part of the text.
      {"zero characters inside", Le(std::u16string(u"a\0b", 3)), std::u16string(u"a\0b", 3), true},
      {"empty file", "", u"<absent>", false},
  };
  // The message file is replaced on each row and no email.ini exists, so only the body differs
  // between loads.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(BodyFile(), c.bytes);
    Loaded loaded(kPrinter);
    ASSERT_NE(loaded.record, nullptr);
    EXPECT_EQ(loaded.Body(), c.body);
    EXPECT_EQ(loaded->bodyFileIsUtf16Le, c.isLe);
  }
}

// The record is released at the end of its scope, before the file is inspected. Passing null and 0
// as the message text leaves the message file alone.
TEST_F(EmailSettings, WriterWritesTheTwentyKeysInOrderIntoANewUtf16File) {
  {
    Loaded loaded(kPrinter);
    CopyBounded(loaded->to, kTextCapacity, u"a@x.org;b@y.org");
    CopyBounded(loaded->password, kTextCapacity, u"secret");
    loaded->port = 587;
    SaveEmailSettings(kPrinter, *loaded.record, nullptr, 0);
  }
  // The twenty keys in fixed order after a UTF-16LE mark, with the password scrambled. mime,
  // maxfiles and mxautosettings are loaded into the record but are not among the keys written.
  EXPECT_EQ(FileBytes(Ini()),
            Utf16File("[email]\r\nenable=0\r\nmethod=0\r\nport=587\r\nfrom=\r\nto=a@x.org;b@y.org\r\n"
                      "cc=\r\ndisplayname=\r\nservername=\r\nusername=\r\n"
                      "password=********cwFnA2cFdAdtCX4L\r\nprofile=\r\npriority=0\r\nssl=0\r\n"
                      "auth=0\r\nencoding=21\r\nsubject=\r\nzip=1\r\nmaxsize=5\r\ndeletefiles=0\r\n"
                      "sharedsession=1\r\n"));
  EXPECT_FALSE(FileExists(BodyFile().c_str()));
}

// email.ini is removed before each row, so the stored value comes from the defaults plus that one
// key. Ranges are applied before writing: method 7 becomes 0, auth 9 becomes 2, encoding -1
// becomes 22, and maxsize -1 and 99 become 10. "12abc" keeps its leading digits, and key names
// ignore case.
TEST_F(EmailSettings, EveryKeyThroughARun) {
  const struct {
    const char16_t* key;
    const char16_t* value;
    const char16_t* iniKey;
    const char16_t* stored;
  } cases[] = {
      {u"email.enable", u"1", u"enable", u"1"},
      {u"email.method", u"7", u"method", u"0"},  // ranges applied before the write
      {u"email.port", u"587", u"port", u"587"},
      {u"email.from", u"fax@example.com", u"from", u"fax@example.com"},
      {u"email.to", u"a@x.org; b@y.org, c@z.net", u"to", u"a@x.org; b@y.org, c@z.net"},
      {u"email.cc", u"boss@example.com", u"cc", u"boss@example.com"},
      {u"email.displayname", u"Fax Printer", u"displayname", u"Fax Printer"},
      {u"email.servername", u"smtp.example.com", u"servername", u"smtp.example.com"},
      {u"email.username", u"faxuser", u"username", u"faxuser"},
      {u"email.priority", u"3", u"priority", u"3"},
      {u"email.ssl", u"1", u"ssl", u"1"},
      {u"email.auth", u"9", u"auth", u"2"},
      {u"email.encoding", u"-1", u"encoding", u"22"},
      {u"email.subject", u"Fax [%Page]", u"subject", u"Fax [%Page]"},
      {u"email.zip", u"0", u"zip", u"0"},
      {u"email.maxsize", u"-1", u"maxsize", u"10"},
      {u"email.maxsize", u"99", u"maxsize", u"10"},
      {u"email.maxsize", u"7", u"maxsize", u"7"},
      {u"email.deletefiles", u"1", u"deletefiles", u"1"},
      {u"email.profile", u"Outlook", u"profile", u"Outlook"},
      {u"email.sharedsession", u"0", u"sharedsession", u"0"},
      {u"email.password", u"secret", u"password", u"********cwFnA2cFdAdtCX4L"},
      {u"EMAIL.PORT", u"12abc", u"port", u"12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.key) + "=" + Narrow(c.value));
    std::filesystem::remove(HostPath(Ini()));
    ASSERT_EQ(Run(std::u16string(c.key) + u"=" + c.value), 0);
    EXPECT_EQ(Value(c.iniKey), c.stored);
    EXPECT_EQ(Value(u"sharedsession").empty(), false);  // the whole record was written
  }
  // The body key writes the message file as a UTF-16LE mark followed by the text.
  ASSERT_EQ(Run(u"email.body=Hello"), 0);
  EXPECT_EQ(FileBytes(BodyFile()), Le(u"Hello"));
}

// A new email.ini is made in UTF-16LE, so texts outside the ANSI code page
// are kept as given; an existing ANSI file stays ANSI.
TEST_F(EmailSettings, TextOutsideTheAnsiCodePageSurvivesOnANewFile) {
  const struct {
    const char16_t* key;
    const char16_t* iniKey;
    TextBuffer EmailRecord::*field;
    std::u16string value;
  } cases[] = {
      {u"email.subject", u"subject", &EmailRecord::subject,
       u"\u03a6\u03b1\u03be \u03b1\u03c0\u03cc [%DocName]"},
      {u"email.displayname", u"displayname", &EmailRecord::displayname,
       u"\u0424\u0430\u043a\u0441 \u2014 \u00c9t\u00e9"},
      {u"email.to", u"to", &EmailRecord::to, u"\u7528\u6237@\u4f8b\u5b50.\u4e2d\u56fd; a@x.org"},
  };
  // email.ini is removed first, so the run creates it. The FF FE mark shows it was made in
  // UTF-16LE. Both the profile reader and a fresh load return the value unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.key));
    std::filesystem::remove(HostPath(Ini()));
    ASSERT_EQ(Run(std::u16string(c.key) + u"=" + c.value), 0);
    EXPECT_EQ(FileBytes(Ini()).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Value(c.iniKey), c.value);
    Loaded loaded(kPrinter);
    EXPECT_EQ(std::u16string(loaded.record->*c.field), c.value);
  }

  // An existing ANSI file with no mark and a key of its own. After the run it still starts with
  // "[email]" in single bytes, holds the subject as ANSI bytes, and keeps bcc.
  PutFile(Ini(), "[email]\r\nbcc=hidden@example.com\r\n");
  ASSERT_EQ(Run(u"email.subject=Gr\u00fc\u00dfe"), 0);
  const std::string ansi = FileBytes(Ini());
  EXPECT_EQ(ansi.substr(0, 7), "[email]");
  EXPECT_NE(ansi.find("subject=Gr\xFC\xDF" "e\r\n"), std::string::npos);
  EXPECT_EQ(Narrow(Value(u"bcc")), "hidden@example.com");
}

// The automatic settings act at load time, not when a key is written. With method 0 the port run
// stores 587 as given. The next run loads 587, forces port 25 and auth 0, and writes the whole
// record back.
TEST_F(EmailSettings, TheAutomaticSettingsApplyAtTheNextLoad) {
  PutIni("method=0\r\nport=110\r\n");
  ASSERT_EQ(Run(u"email.port=587"), 0);
  EXPECT_EQ(Narrow(Value(u"port")), "587");
  ASSERT_EQ(Run(u"email.subject=Fax"), 0);
  EXPECT_EQ(Narrow(Value(u"port")), "25");
  EXPECT_EQ(Narrow(Value(u"auth")), "0");
}

// Each password is stored behind eight asterisks and loads back as given. This includes passwords
// that begin with or consist of asterisks, and one exactly kLongestScrambledPassword characters
// long.
TEST_F(EmailSettings, PasswordRoundTripAndPlainTextAccepted) {
  const std::u16string passwords[] = {u"a", u"********", u"***secret***", u"P\u00e4ss w\u20acrd",
                                      std::u16string(kLongestScrambledPassword, u'z')};
  for (const std::u16string& password : passwords) {
    SCOPED_TRACE(Narrow(password));
    ASSERT_EQ(Run(u"email.password=" + password), 0);
    EXPECT_EQ(Value(u"password").substr(0, 8), u"********");
    Loaded loaded(kPrinter);
    EXPECT_EQ(std::u16string(loaded->password), password);
  }
  // A plain-text password written by hand is scrambled once a run for any other key rewrites the
  // record. The expected stored form comes from ScramblePassword itself.
  PutIni("password=hand written\r\nauth=1\r\n");
  ASSERT_EQ(Run(u"email.enable=1"), 0);
  TextBuffer stored;
  ASSERT_TRUE(ScramblePassword(u"hand written", stored));
  EXPECT_EQ(Value(u"password"), std::u16string(stored));
}

TEST_F(EmailSettings, TooLongPasswordIsRefusedAndTheStoredOneStays) {
  // One character over the longest password that can be stored scrambled; every refused run below
  // still exits 0.
  const std::u16string tooLong(kLongestScrambledPassword + 1, u'x');
  ASSERT_EQ(Run(u"email.password=" + tooLong), 0);
  EXPECT_FALSE(FileExists(Ini().c_str()));  // a refusal makes no file
  ASSERT_EQ(Run(u"email.password=secret"), 0);
  // Once a password is stored, the refused run must leave every byte of email.ini as it was and
  // log the reason to the debug output.
  const std::string before = FileBytes(Ini());
  ASSERT_EQ(Run(u"email.password=" + tooLong), 0);
  EXPECT_EQ(FileBytes(Ini()), before);
  EXPECT_NE(DebugOutput().find("password longer than 93 characters"), std::string::npos);

  // One written by hand that its stored form would not fit stays as it is.
  const std::string longPlain(200, 'p');
  // 200 plain characters would not fit once scrambled. A run for another key keeps them as written
  // rather than refusing the whole write, and the subject still changes.
  PutIni("password=" + longPlain + "\r\n");
  ASSERT_EQ(Run(u"email.subject=Fax"), 0);
  EXPECT_EQ(Narrow(Value(u"password")), longPlain);
  EXPECT_EQ(Narrow(Value(u"subject")), "Fax");
}

// An unrelated key rewrites the message file only when it is not already UTF-16LE with its mark.
// Other encodings are converted and an odd-length UTF-16LE file gets its last unit completed.
// Empty and lone-mark files keep their bytes.
TEST_F(EmailSettings, OtherKeysHandOnTheMessageTextUnchanged) {
  const std::u16string text = u"Sehr geehrte Damen und Herren,\r\nanbei das Fax. \u20ac";
  const struct {
    const char* name;
    std::string before;
    std::string after;  // empty: the file's bytes stay
  } cases[] = {
      {"UTF-16LE stays", Le(text), ""},
      {"UTF-16BE becomes UTF-16LE", "\xFE\xFF" + Utf16Bytes(text, true), Le(text)},
      {"UTF-8 becomes UTF-16LE", "\xEF\xBB\xBF" + Narrow(text), Le(text)},
      {"ANSI becomes UTF-16LE", "Gr\xFC\xDF" "e \x80", Le(u"Gr\u00fc\u00dfe \u20ac")},
      {"empty file stays", "", ""},
      {"mark alone stays", "\xFF\xFE", ""},
      {"odd UTF-16LE gets its last unit whole", std::string("\xFF\xFE" "a\0b", 5), Le(u"ab")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(BodyFile(), c.before);
    ASSERT_EQ(Run(u"email.servername=smtp.example.com"), 0);
    EXPECT_EQ(FileBytes(BodyFile()), c.after.empty() ? c.before : c.after);
  }
  // With no message file at all, the run creates none.
  std::filesystem::remove(HostPath(BodyFile()));
  ASSERT_EQ(Run(u"email.servername=smtp.example.com"), 0);
  EXPECT_FALSE(FileExists(BodyFile().c_str()));
}

// Whatever the old encoding, the body key rewrites the file in UTF-16LE. An empty value leaves
// only the mark. The key writes no email.ini and leaves no ".new" file behind.
TEST_F(EmailSettings, BodyKeyReplacesTheMessageFileAndLeavesEmailIniAlone) {
  PutFile(BodyFile(), "\xEF\xBB\xBFold text that is longer");
  ASSERT_EQ(Run(u"email.body=New text"), 0);
  EXPECT_EQ(FileBytes(BodyFile()), Le(u"New text"));
  ASSERT_EQ(Run(u"email.body="), 0);
  EXPECT_EQ(FileBytes(BodyFile()), "\xFF\xFE");
  EXPECT_FALSE(FileExists(Ini().c_str()));
  EXPECT_FALSE(FileExists((BodyFile() + u".new").c_str()));
}

// Both runs exit 0 against a read-only message file. Its bytes stay, email.ini is still written,
// and no ".new" file remains.
TEST_F(EmailSettings, MessageFileThatCannotBeReplacedStays) {
  PutFile(BodyFile(), "keep me");
  ASSERT_TRUE(plat::SetFileAttributesW(BodyFile().c_str(), plat::kFileAttributeReadOnly));
  ASSERT_EQ(Run(u"email.body=new"), 0);
  ASSERT_EQ(Run(u"email.subject=Fax"), 0);
  EXPECT_EQ(FileBytes(BodyFile()), "keep me");
  EXPECT_EQ(Narrow(Value(u"subject")), "Fax");
  EXPECT_FALSE(FileExists((BodyFile() + u".new").c_str()));
}

// The file holds a comment line, foreign keys inside [email], keys the writer does not write
// (mime, maxfiles) and another section. All of them survive a run, and the file keeps its UTF-16LE
// form. [other] is searched for as raw UTF-16LE bytes.
TEST_F(EmailSettings, KeysOfOtherProgramsSurvive) {
  PutFile(Ini(), Utf16File("; kept\r\n[email]\r\nbcc=hidden@example.com\r\nattach=C:\\a.pdf\r\n"
                           "mime=0\r\nhtml=1\r\nmaxfiles=42\r\nresolve=1\r\nextra=yes\r\n"
                           "[other]\r\nkey=value\r\n"));
  ASSERT_EQ(Run(u"email.cc=x@example.com"), 0);
  EXPECT_EQ(Narrow(Value(u"bcc")), "hidden@example.com");
  EXPECT_EQ(Narrow(Value(u"attach")), "C:\\a.pdf");
  EXPECT_EQ(Narrow(Value(u"mime")), "0");
  EXPECT_EQ(Narrow(Value(u"maxfiles")), "42");
  EXPECT_EQ(Narrow(Value(u"extra")), "yes");
  EXPECT_EQ(Narrow(Value(u"cc")), "x@example.com");
  EXPECT_EQ(FileBytes(Ini()).substr(0, 2), "\xFF\xFE");
  EXPECT_NE(FileBytes(Ini()).find(Utf16Bytes(u"[other]\r\nkey=value", false)), std::string::npos);
}

// A UTF-16 message file is handed on as it stands, so its block has no room
// to convert it. Should the file turn into ANSI text between the look at its
// mark and the whole read, the body stays absent rather than overrunning the
// block (the sanitizer build catches an overrun).
size_t g_reads = 0;
// The first read passes through untouched. Each later read of at least two bytes has its first
// byte set to 'a', so the whole-file read no longer starts with FF FE.
ssize_t ReadWithMarkChanged(int fd, void* buffer, size_t count) {
  const ssize_t got = ::read(fd, buffer, count);
  if (++g_reads > 1 && got >= 2) static_cast<char*>(buffer)[0] = 'a';
  return got;
}

// 4000 characters of UTF-16LE. The count is reset before the read call is swapped in. After
// restoring it, a second load of the same file gives the whole body.
TEST_F(EmailSettings, MessageFileChangedToAnsiWhileLoadedStaysAbsent) {
  PutFile(BodyFile(), Le(std::u16string(4000, u'x')));
  g_reads = 0;
  emu::g_host.read = ReadWithMarkChanged;
  {
    Loaded loaded(kPrinter);
    ASSERT_NE(loaded.record, nullptr);
    EXPECT_GE(g_reads, 2u) << "the mark and then the whole file";
    EXPECT_EQ(loaded.Body(), u"<absent>");
  }
  emu::RestoreHostCalls();
  Loaded loaded(kPrinter);
  EXPECT_EQ(loaded.Body(), std::u16string(4000, u'x'));
}

TEST_F(EmailSettings, FiftyMegabyteMessageIsHandedOnIntact) {
  // Whole UTF-8 lines with a mark, just under 50 MB. Each line becomes lineText.size() characters,
  // so the loaded length is lines times that.
  constexpr size_t kSize = 50u << 20;
  std::string utf8 = "\xEF\xBB\xBF";
  utf8.reserve(kSize + 3);
  const std::string line = "Zeile mit \xE2\x82\xAC und \xC3\xBC\r\n";  // 3 + 2 bytes beyond ASCII
  while (utf8.size() + line.size() <= kSize) utf8 += line;
  // The 3-byte mark is subtracted first. The loop appended only whole lines, so the division is
  // exact.
  const size_t lines = (utf8.size() - 3) / line.size();
  const std::u16string lineText = emu::FromUtf8(line);
  PutFile(BodyFile(), utf8);
  {
    Loaded loaded(kPrinter);
    ASSERT_NE(loaded->body, nullptr);
    EXPECT_EQ(loaded->bodyLength, lines * lineText.size());
  }
  ASSERT_EQ(Run(u"email.subject=Big"), 0);
  const std::string after = FileBytes(BodyFile());
  // After an unrelated run, the file is a 2-byte mark plus two bytes per character.
  ASSERT_EQ(after.size(), 2 + lines * lineText.size() * 2);
  const std::string lineBytes = Utf16Bytes(lineText, false);
  EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
  bool same = true;
  // Steps from just past the mark by one line's UTF-16 length and stops at the first mismatch.
  for (size_t at = 2; at < after.size() && same; at += lineBytes.size()) {
    same = after.compare(at, lineBytes.size(), lineBytes) == 0;
  }
  EXPECT_TRUE(same);
}

TEST_F(EmailSettings, NoPrinterFolderMeansNothingWritten) {
  // A printer name that leads out of the product's folder gets no folder.
  Loaded loaded(u"..");
  // The load still yields a record for this name.
  ASSERT_NE(loaded.record, nullptr);
  // Snapshot records the emulated machine's files. Both writers must leave it unchanged when the
  // printer has no folder.
  const auto before = Snapshot();
  SaveEmailSettings(u"..", *loaded.record, u"text", 4);
  WriteEmailBody(u"..", u"text", 4);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
