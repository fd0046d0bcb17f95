// The readers of the feature keys (e-mail, watermarks, redirection), the
// event and message entries and the direct writes of general.ini and the
// sentinel template, through whole runs: a key run and then read gives the
// value the run reported stored, and running the key again with that value
// leaves every file of the printer as it was. A printer never configured
// reads values a run takes as they are; a file held by another program or
// whose read fails reads as unreadable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cfg/setting_keys.h"
#include "features/password_scramble.h"
#include "printer_runs_fixture.h"
#include "util/text.h"

namespace {

std::string Narrow(const std::u16string& text) { return emu::ToUtf8(text.c_str()); }

struct Reading {
  KeyRead state;
  std::u16string value;
};

// The key read through its row of the table, as a fresh reading does it.
Reading ReadKey(const char16_t* key, size_t capacity = kTextCapacity) {
  int32_t instance = -1;
  const int32_t row = FindSettingRow(key, &instance);
  EXPECT_GE(row, 0) << Narrow(key);
  if (row < 0) return {KeyRead::kNoMemory, u""};
  size_t count = 0;
  const SettingKey& setting = SettingKeyTable(&count)[row];
  EXPECT_NE(setting.reader, nullptr) << Narrow(key);
  if (setting.reader == nullptr) return {KeyRead::kNoMemory, u""};
  std::vector<char16_t> buffer(capacity + 1, u'#');
  KeyReading reading;
  reading.printerName = u"Qx Fax";
  const KeyRead state = setting.reader(reading, instance, buffer.data(), capacity);
  ReleaseKeyReading(&reading);
  EXPECT_EQ(buffer[capacity], u'#') << "written past the capacity: " << Narrow(key);
  buffer[capacity] = 0;
  return {state, buffer.data()};
}

// The JSON string after "name": in text, unescaped (\uXXXX as one unit).
std::u16string JsonString(const std::string& text, const std::string& name) {
  const size_t at = text.find("\"" + name + "\": \"");
  if (at == std::string::npos) return u"<none>";
  std::string utf8;
  std::u16string out;
  for (size_t i = at + name.size() + 5; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] != '\\') {
      utf8 += text[i];
      continue;
    }
    out += emu::FromUtf8(utf8);
    utf8.clear();
    const char escaped = text[++i];
    switch (escaped) {
      case 'n': out += u'\n'; break;
      case 'r': out += u'\r'; break;
      case 't': out += u'\t'; break;
      case 'u':
        out += static_cast<char16_t>(std::stoul(text.substr(i + 1, 4), nullptr, 16));
        i += 4;
        break;
      default: out += static_cast<char16_t>(escaped);
    }
  }
  return out + emu::FromUtf8(utf8);
}

class FeatureKeyReaders : public ProductPrinterRuns {
 protected:
  void SetUp() override {
    ProductPrinterRuns::SetUp();
    setenv("OVRIXCFG_REPORT", "C:\\report.json", 1);
    AddPrinter(u"Office Laser", "laser.gpd");
  }
  void TearDown() override {
    unsetenv("OVRIXCFG_REPORT");
    ProductPrinterRuns::TearDown();
  }

  // The value the last run reported stored.
  std::u16string Stored() {
    std::ifstream in(HostPath(u"C:\\report.json"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return JsonString(bytes.str(), "stored");
  }

  // Every file of the printer folder with its bytes.
  std::map<std::string, std::string> PrinterFolder() {
    const std::filesystem::path folder =
        std::filesystem::path(HostPath(PrinterFile(u"save.ini"))).parent_path();
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  // Runs key=value, reads the key and runs it again with what was read.
  void CheckRoundTrip(const std::u16string& key, const std::u16string& value,
                      const char16_t* expected) {
    SCOPED_TRACE(Narrow(key + u"=" + value));
    ASSERT_EQ(Run(key + u"=" + value), 0);
    const std::u16string stored = Stored();
    const Reading read = ReadKey(key.c_str());
    EXPECT_EQ(read.state, KeyRead::kValue);
    EXPECT_EQ(Narrow(read.value), Narrow(stored)) << "the reader differs from the run's report";
    if (expected != nullptr) {
      EXPECT_EQ(Narrow(read.value), Narrow(expected));
    }
    const auto before = PrinterFolder();
    ASSERT_EQ(Run(key + u"=" + read.value), 0);
    EXPECT_EQ(Narrow(Stored()), Narrow(read.value));
    EXPECT_TRUE(PrinterFolder() == before) << "running the read value changed a file";
  }
};

struct Case {
  const char16_t* setup;  // run first when given
  const char16_t* key;
  const char16_t* value;
  const char16_t* expected;  // the value read, when it is not the value given
};

// Keys with a value or two each; the second of a pair is one the key or
// the next load brings into range or form.
constexpr Case kCases[] = {
    {nullptr, u"email.enable", u"1", nullptr},
    {nullptr, u"email.enable", u"abc", u"0"},
    {nullptr, u"email.method", u"2", nullptr},
    {nullptr, u"email.method", u"7", u"0"},
    {u"email.method=1", u"email.port", u"587", nullptr},
    {nullptr, u"email.from", u"Sender <from@example.com>", nullptr},
    {nullptr, u"email.to", u"a@example.com; b@example.com", nullptr},
    {nullptr, u"email.cc", u"c@example.com", nullptr},
    {nullptr, u"email.displayname", u"Fax \u00e9t\u00e9 \u4e2d", nullptr},
    {nullptr, u"email.servername", u"smtp.example.com", nullptr},
    {nullptr, u"email.username", u"user", nullptr},
    {nullptr, u"email.priority", u"3", nullptr},
    {nullptr, u"email.priority", u"9", u"0"},
    {u"email.method=1", u"email.ssl", u"1", nullptr},
    {u"email.method=1", u"email.auth", u"4", nullptr},
    {u"email.method=1", u"email.auth", u"7", u"2"},
    {nullptr, u"email.encoding", u"30", u"22"},
    {nullptr, u"email.subject", u"Fax %s", nullptr},
    {nullptr, u"email.zip", u"0", nullptr},
    {nullptr, u"email.maxsize", u"-3", u"10"},
    {nullptr, u"email.deletefiles", u"1", nullptr},
    {nullptr, u"email.profile", u"Outlook", nullptr},
    {nullptr, u"email.sharedsession", u"0", nullptr},
    {nullptr, u"email.body", u"Dear reader, see the fax.", nullptr},
    {nullptr, u"watermark.enable", u"1", nullptr},
    {nullptr, u"watermark.enable", u"x", u"0"},
    {nullptr, u"watermark.watermark_2.type", u"1", nullptr},
    {nullptr, u"watermark.watermark_2.type", u"5", u"0"},
    {nullptr, u"watermark.watermark_2.enable", u"1", nullptr},
    {nullptr, u"watermark.watermark_2.displayname", u"Draft", nullptr},
    {nullptr, u"watermark.watermark_2.watermark", u"CONFIDENTIAL", nullptr},
    {nullptr, u"watermark.watermark_2.font", u"Arial", nullptr},
    {nullptr, u"watermark.watermark_2.pagerange", u"1-3,7", nullptr},
    {nullptr, u"watermark.watermark_2.size", u"2", u"8"},
    {nullptr, u"watermark.watermark_2.opacity", u"150", u"100"},
    {nullptr, u"watermark.watermark_2.angle", u"45", nullptr},
    {nullptr, u"watermark.watermark_2.position", u"20", u"10"},
    {nullptr, u"watermark.watermark_10.offsetx", u"-5", nullptr},
    {nullptr, u"watermark.watermark_10.offsety", u"7", nullptr},
    {nullptr, u"watermark.watermark_2.color", u"255 0 300", u"255, 0, 0"},
    {nullptr, u"watermark.watermark_2.style", u"ITALIC bold", nullptr},
    {nullptr, u"printerredirection.enable", u"1", nullptr},
    {nullptr, u"printerredirection.fit", u"0", nullptr},
    {nullptr, u"printerredirection.copies", u"0", u"1"},
    {nullptr, u"printerredirection.copies", u"99", u"50"},
    {nullptr, u"printerredirection.printer_3.enable", u"1", nullptr},
    {nullptr, u"printerredirection.printer_3.name", u"Office Laser", nullptr},
    {nullptr, u"printerredirection.printer_4.name", u"Nowhere", u""},
    {nullptr, u"event.enable", u"abc", u"0"},
    {nullptr, u"event.startdoc", u"C:\\tools\\start.exe /q", nullptr},
    {nullptr, u"event.enddoc", u"end.bat", nullptr},
    {nullptr, u"event.startpage", u"page.bat", nullptr},
    {nullptr, u"event.endpage", u"endpage.bat", nullptr},
    {nullptr, u"event.cancelprint", u"cancel.bat", nullptr},
    {nullptr, u"message.enable", u"1", nullptr},
    {nullptr, u"message.msgpost", u"12abc", u"12"},
    {nullptr, u"message.msgtype", u"2", nullptr},
    {nullptr, u"message.apptitle", u"Fax Viewer", nullptr},
    {nullptr, u"message.msgname", u"OVRIX_DONE", nullptr},
    {nullptr, u"general.hideui", u"Save,PROGINFO", nullptr},
    {nullptr, u"general.hideui", u"", nullptr},
    {nullptr, u"general.stsdialogpos", u"100,200", nullptr},
    {nullptr, u"general.stsdialogpos", u"123456789012345678901234567890", nullptr},
    {nullptr, u"general.sentineltemplate", u"%s done \u00e9", nullptr},
};

TEST_F(FeatureKeyReaders, AKeyReadsAsTheRunStoredItAndTheValueRoundTrips) {
  for (const Case& c : kCases) {
    if (c.setup != nullptr) {
      ASSERT_EQ(Run(c.setup), 0);
    }
    CheckRoundTrip(c.key, c.value, c.expected);
  }
}

// Method 0 sets port, ssl and auth at every load: the value read is the
// one the run reported, though email.ini keeps what was given.
TEST_F(FeatureKeyReaders, TheAutomaticSettingsOfMethodZeroAreRead) {
  ASSERT_EQ(Run(u"email.port=587"), 0);
  EXPECT_EQ(Narrow(Stored()), "25");
  EXPECT_EQ(Narrow(ReadKey(u"email.port").value), "25");
  EXPECT_EQ(Narrow(ReadKey(u"email.auth").value), "0");
}

// The password is read as its stored (scrambled) form, marked secret, so
// that two passwords are told apart and neither is shown.
TEST_F(FeatureKeyReaders, ThePasswordReadsAsItsStoredForm) {
  Reading read = ReadKey(u"email.password");
  EXPECT_EQ(read.state, KeyRead::kSecret);
  EXPECT_EQ(Narrow(read.value), "");
  ASSERT_EQ(Run(u"email.password=s3cret"), 0);
  read = ReadKey(u"email.password");
  EXPECT_EQ(read.state, KeyRead::kSecret);
  TextBuffer stored;
  ASSERT_TRUE(ScramblePassword(u"s3cret", stored));
  EXPECT_EQ(Narrow(read.value), Narrow(stored));
  EXPECT_EQ(Narrow(read.value).find("s3cret"), std::string::npos);
}

// A message text with line breaks and beyond 259 characters is read whole
// into a buffer that holds it, and cut without splitting a surrogate pair
// into one that does not; it is written back byte for byte.
TEST_F(FeatureKeyReaders, TheMessageTextIsReadWholeOrCutSafely) {
  std::u16string body = u"Line one\r\nLine two\r\n";
  while (body.size() < 600) body += u"0123456789";
  body.insert(99, u"\U0001F600");  // a pair at units 99 and 100
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : body) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  PutFile(PrinterFile(u"emailbody.txt"), bytes);

  Reading read = ReadKey(u"email.body", 1000);
  EXPECT_EQ(read.state, KeyRead::kValue);
  EXPECT_TRUE(read.value == body);
  read = ReadKey(u"email.body", 101);  // room for 100 units: the pair would split
  EXPECT_TRUE(read.value == body.substr(0, 99)) << read.value.size();
  read = ReadKey(u"email.body", 102);
  EXPECT_TRUE(read.value == body.substr(0, 101));

  // Another key writes the text back unchanged.
  ASSERT_EQ(Run(u"email.zip=0"), 0);
  EXPECT_TRUE(FileBytes(PrinterFile(u"emailbody.txt")) == bytes);
}

// The sentinel template in each encoding, line breaks kept.
TEST_F(FeatureKeyReaders, TheTemplateIsDecodedByItsMark) {
  const std::u16string text = u"first \u00e9\r\nsecond";
  struct Encoded {
    const char* name;
    std::string bytes;
  } const files[] = {
      {"utf-8",
       "\xEF\xBB\xBF"
       "first \xC3\xA9\r\nsecond"},
      {"utf-16le", Utf16File("first \xC3\xA9\r\nsecond")},
      {"utf-16be", std::string("\xFE\xFF\0f\0i\0r\0s\0t\0 \0\xE9\0\r\0\n\0s\0e\0c\0o\0n\0d", 32)},
      {"ansi", "first \xE9\r\nsecond"},
  };
  for (const Encoded& file : files) {
    SCOPED_TRACE(file.name);
    PutFile(PrinterFile(u"sentineltemplate.txt"), file.bytes);
    const Reading read = ReadKey(u"general.sentineltemplate");
    EXPECT_EQ(read.state, KeyRead::kValue);
    EXPECT_EQ(Narrow(read.value), Narrow(text));
    EXPECT_EQ(Narrow(ReadKey(u"general.sentineltemplate", 4).value), "fir");
  }
}

// Every row of these keys on a printer without any file reads a value that
// a run takes as it is: the run reports it stored unchanged.
TEST_F(FeatureKeyReaders, APrinterNeverConfiguredReadsValuesARunTakes) {
  constexpr const char16_t* kKeys[] = {
      u"email.enable",
      u"email.method",
      u"email.port",
      u"email.from",
      u"email.to",
      u"email.cc",
      u"email.body",
      u"email.displayname",
      u"email.servername",
      u"email.username",
      u"email.priority",
      u"email.ssl",
      u"email.auth",
      u"email.encoding",
      u"email.subject",
      u"email.zip",
      u"email.maxsize",
      u"email.deletefiles",
      u"email.profile",
      u"email.sharedsession",
      u"watermark.enable",
      u"watermark.watermark_1.type",
      u"watermark.watermark_1.enable",
      u"watermark.watermark_1.displayname",
      u"watermark.watermark_1.watermark",
      u"watermark.watermark_1.font",
      u"watermark.watermark_1.pagerange",
      u"watermark.watermark_1.size",
      u"watermark.watermark_1.opacity",
      u"watermark.watermark_1.angle",
      u"watermark.watermark_1.position",
      u"watermark.watermark_1.offsetx",
      u"watermark.watermark_1.offsety",
      u"watermark.watermark_1.color",
      u"watermark.watermark_1.style",
      u"printerredirection.enable",
      u"printerredirection.fit",
      u"printerredirection.copies",
      u"printerredirection.printer_1.enable",
      u"printerredirection.printer_1.name",
      u"event.enable",
      u"event.startdoc",
      u"event.enddoc",
      u"event.startpage",
      u"event.endpage",
      u"event.cancelprint",
      u"message.enable",
      u"message.msgpost",
      u"message.msgtype",
      u"message.apptitle",
      u"message.msgname",
      u"general.hideui",
      u"general.stsdialogpos",
      u"general.sentineltemplate",
  };
  std::map<std::u16string, std::u16string> fresh;
  for (const char16_t* key : kKeys) {
    const Reading read = ReadKey(key);
    EXPECT_EQ(read.state, KeyRead::kValue) << Narrow(key);
    fresh[key] = read.value;
  }
  EXPECT_EQ(Narrow(fresh[u"event.enable"]), "1");
  EXPECT_EQ(Narrow(fresh[u"message.msgpost"]), "1");
  EXPECT_EQ(Narrow(fresh[u"email.port"]), "25");
  EXPECT_EQ(Narrow(fresh[u"watermark.watermark_1.size"]), "10");
  EXPECT_EQ(Narrow(fresh[u"general.hideui"]), "save,image,settings,proginfo");
  for (const char16_t* key : kKeys) {
    SCOPED_TRACE(Narrow(key));
    ASSERT_EQ(Run(std::u16string(key) + u"=" + fresh[key]), 0);
    EXPECT_EQ(Narrow(Stored()), Narrow(fresh[key]));
  }
}

// A missing general.ini reads as the default folder's copy a run would
// seed it from, without seeding it.
TEST_F(FeatureKeyReaders, AMissingGeneralIniReadsAsItsDefaultCopy) {
  const std::u16string copy =
      ShellFolder(plat::kCsidlProgramFiles) + u"\\qxpfaxprinter50\\default\\general.ini";
  PutFile(copy, Utf16File("[general]\r\nhideui=image\r\nstsdialogpos=5,6\r\n"));
  EXPECT_EQ(Narrow(ReadKey(u"general.hideui").value), "image");
  EXPECT_EQ(Narrow(ReadKey(u"general.stsdialogpos").value), "5,6");
  EXPECT_FALSE(FileExists(PrinterFile(u"general.ini").c_str()));
  // The printer's own file wins; without the key, the default of the load.
  PutFile(PrinterFile(u"general.ini"), Utf16File("[general]\r\nzip=1\r\n"));
  EXPECT_EQ(Narrow(ReadKey(u"general.hideui").value), "save,image,settings,proginfo");
  EXPECT_EQ(Narrow(ReadKey(u"general.stsdialogpos").value), "");
}

// A file held by another program sharing nothing reads as unreadable, and
// reads again once it is let go.
TEST_F(FeatureKeyReaders, AHeldFileReadsAsUnreadable) {
  struct Held {
    const char16_t* file;
    const char16_t* assignment;
    const char16_t* key;
  } const rows[] = {
      {u"email.ini", u"email.port=587", u"email.servername"},
      {u"email.ini", u"email.port=587", u"email.password"},
      {u"emailbody.txt", u"email.body=Hello", u"email.body"},
      {u"watermark.ini", u"watermark.watermark_1.size=20", u"watermark.watermark_1.size"},
      {u"watermark.ini", u"watermark.enable=1", u"watermark.enable"},
      {u"printerredirection.ini", u"printerredirection.fit=0", u"printerredirection.fit"},
      {u"printerredirection.ini", u"printerredirection.enable=1", u"printerredirection.enable"},
      {u"event.ini", u"event.startdoc=a.exe", u"event.startdoc"},
      {u"message.ini", u"message.msgtype=1", u"message.msgtype"},
      {u"general.ini", u"general.hideui=save", u"general.hideui"},
      {u"general.ini", u"general.stsdialogpos=1,2", u"general.stsdialogpos"},
      {u"sentineltemplate.txt", u"general.sentineltemplate=x", u"general.sentineltemplate"},
  };
  for (const Held& row : rows) {
    SCOPED_TRACE(Narrow(row.key));
    ASSERT_EQ(Run(row.assignment), 0);
    const std::u16string path = PrinterFile(row.file);
    plat::Handle held = plat::CreateFileW(path.c_str(), plat::kGenericRead, plat::kFileShareNone,
                                          plat::kOpenExisting, plat::kFileAttributeNormal);
    ASSERT_NE(held, plat::kInvalidHandle);
    const Reading read = ReadKey(row.key);
    plat::CloseHandle(held);
    EXPECT_EQ(read.state, KeyRead::kUnreadable);
    EXPECT_EQ(Narrow(read.value), "");
    EXPECT_NE(ReadKey(row.key).state, KeyRead::kUnreadable);
  }
}

// Every read of the file but its first (the read guard's) fails: the
// loaders name the file unreadable, not memory that could not be had.
std::string g_failingPath;
std::set<int> g_failing;
int g_readsSeen = 0;

int OpenNoting(const char* path, int flags, mode_t mode) {
  const int fd = ::open(path, flags, mode);
  if (fd >= 0 && g_failingPath == path) g_failing.insert(fd);
  return fd;
}
ssize_t ReadFailing(int fd, void* buffer, size_t count) {
  if (g_failing.count(fd) != 0 && ++g_readsSeen > 1) {
    errno = EIO;
    return -1;
  }
  return ::read(fd, buffer, count);
}
int CloseNoting(int fd) {
  g_failing.erase(fd);
  return ::close(fd);
}

TEST_F(FeatureKeyReaders, AFileWhoseReadFailsReadsAsUnreadable) {
  ASSERT_EQ(Run(u"email.port=587"), 0);
  ASSERT_EQ(Run(u"watermark.watermark_1.size=20"), 0);
  ASSERT_EQ(Run(u"printerredirection.fit=0"), 0);
  ASSERT_EQ(Run(u"event.startdoc=a.exe"), 0);
  for (const auto& [file, key] : {std::pair{u"email.ini", u"email.port"},
                                  std::pair{u"watermark.ini", u"watermark.watermark_1.size"},
                                  std::pair{u"printerredirection.ini", u"printerredirection.fit"},
                                  std::pair{u"event.ini", u"event.startdoc"}}) {
    SCOPED_TRACE(Narrow(key));
    g_failingPath = HostPath(PrinterFile(file));
    g_failing.clear();
    g_readsSeen = 0;
    emu::g_host.open = OpenNoting;
    emu::g_host.read = ReadFailing;
    emu::g_host.close = CloseNoting;
    const Reading read = ReadKey(key);
    emu::RestoreHostCalls();
    EXPECT_EQ(read.state, KeyRead::kUnreadable);
    EXPECT_GT(g_readsSeen, 1) << "no read after the guard's was made";
  }
}

}  // namespace
