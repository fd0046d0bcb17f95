// Setting keys through whole runs on an emulated machine with the product's
// printer: every plain key reaches its file, section and .ini key (after the
// save's normalisation); the event and message keys write their files; the
// direct writes of general.ini and the sentinel template with its four
// encodings; copy.ini leaves every file alone. Also: the key reference in
// docs/setting-keys.md lists exactly the table's keys.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cfg/run.h"
#include "cfg/setting_keys.h"
#include "printer/printer_check.h"
#include "printer_runs_fixture.h"
#include "store/locations.h"
#include "test_run.h"
#include "util/text.h"

namespace {

std::string Narrow(const std::u16string& text) { return emu::ToUtf8(text.c_str()); }

class SettingKeyRuns : public ProductPrinterRuns {
 protected:
  // A value as the profile functions read it back; "<missing>" without key.
  static std::u16string Value(const char16_t* file, const char16_t* section, const char16_t* key) {
    TextBuffer value = {};
    plat::GetPrivateProfileStringW(section, key, u"<missing>", value, kTextCapacity,
                                   PrinterFile(file).c_str());
    return value;
  }

  // The printer folder and everything in it gone, as before a first run.
  void ForgetPrinterFolder() {
    std::u16string folder = PrinterFile(u"x");
    folder.resize(folder.rfind(u'\\'));
    std::filesystem::remove_all(HostPath(folder));
  }

  // Name and bytes of every file in the printer folder.
  std::map<std::string, std::string> PrinterFiles() {
    std::u16string folder = PrinterFile(u"x");
    folder.resize(folder.rfind(u'\\'));
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(HostPath(folder))) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }
};

// A row of tests/fixtures/setting-key-rows.tsv, the one per-key table that
// the end-to-end suite reads too: the run of key=value leaves text under
// [section] iniKey of file.
struct KeyRow {
  std::u16string key;
  std::u16string value;
  std::u16string file;  // "-": the run writes no file
  std::u16string section;
  std::u16string iniKey;
  std::u16string text;  // as read back after the save
};

std::vector<KeyRow> SharedKeyRows() {
  std::ifstream in(std::filesystem::path(OVRIX_SOURCE_DIR) / "tests/fixtures/setting-key-rows.tsv");
  std::vector<KeyRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::u16string> cells;
    size_t start = 0;
    while (cells.size() < 6) {
      const size_t tab = line.find('\t', start);
      cells.push_back(emu::FromUtf8(line.substr(start, tab - start)));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    cells.resize(6);
    rows.push_back(KeyRow{cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]});
  }
  return rows;
}

// A row whose file a run edits in place: the settings files and the event
// and message files (the sentinel template and copy.ini have tests below).
bool IsPlainRow(const KeyRow& row) {
  return row.file != u"-" && row.file != u"sentineltemplate.txt";
}

// Every plain key, each in a run of its own on a printer without files.
TEST_F(SettingKeyRuns, EveryPlainKeyReachesItsFile) {
  const std::vector<KeyRow> rows = SharedKeyRows();
  ASSERT_GT(rows.size(), 90u) << "the shared key table was not read";
  for (const KeyRow& row : rows) {
    if (!IsPlainRow(row)) continue;
    SCOPED_TRACE(Narrow(row.key) + "=" + Narrow(row.value));
    ForgetPrinterFolder();
    ASSERT_EQ(Run(row.key + u"=" + row.value), 0);
    EXPECT_EQ(Narrow(Value(row.file.c_str(), row.section.c_str(), row.iniKey.c_str())),
              Narrow(row.text));
  }
}

// Keys that have runs of their own below or in their own test files.
const char16_t* const kKeysWithOwnTests[] = {u"general.hideui", u"general.stsdialogpos",
                                             u"general.sentineltemplate", u"copy.ini"};
// Key families whose runs have a test file of their own.
const char16_t* const kFamiliesWithOwnTests[] = {
    u"email.", u"watermark.", u"printer.8.", u"printer.9.", u"printerredirection.", u"gpd."};

TEST_F(SettingKeyRuns, EveryRowHasARun) {
  size_t count = 0;
  const SettingKey* rows = SettingKeyTable(&count);
  const std::vector<KeyRow> shared = SharedKeyRows();
  for (size_t i = 0; i < count; ++i) {
    const std::u16string key = rows[i].key;
    const bool covered =
        std::any_of(shared.begin(), shared.end(),
                    [&](const KeyRow& row) { return IsPlainRow(row) && key == row.key; }) ||
        std::any_of(std::begin(kKeysWithOwnTests), std::end(kKeysWithOwnTests),
                    [&](const char16_t* k) { return key == k; }) ||
        std::any_of(std::begin(kFamiliesWithOwnTests), std::end(kFamiliesWithOwnTests),
                    [&](const char16_t* f) { return key.rfind(f, 0) == 0; });
    EXPECT_TRUE(covered) << Narrow(key) << " has no run";
  }
}

TEST_F(SettingKeyRuns, KeyMatchingNoRowSavesNothing) {
  EXPECT_EQ(Run(u"save.folders=D:\\x"), 0);
  EXPECT_EQ(Run(u"watermark.watermark_%d.type=1"), 0);
  EXPECT_TRUE(PrinterFiles().empty());
}

TEST_F(SettingKeyRuns, HideUiWritesTheTextAsGiven) {
  ASSERT_EQ(Run(u"general.hideui="), 0);
  EXPECT_EQ(Narrow(Value(u"general.ini", u"general", u"hideui")), "");
  EXPECT_EQ(FileBytes(PrinterFile(u"general.ini")).substr(0, 2), "\xFF\xFE");
  ASSERT_EQ(Run(u"GENERAL.HIDEUI=save,Image settings"), 0);
  EXPECT_EQ(Narrow(Value(u"general.ini", u"general", u"hideui")), "save,Image settings");
  // The save that follows keeps the key and writes the others.
  EXPECT_EQ(Narrow(Value(u"general.ini", u"general", u"opacity")), "40");
}

TEST_F(SettingKeyRuns, StsDialogPosKeepsTheWholeTextInTheFile) {
  const std::u16string value = u"123456789012345678901234567890";  // 30 characters
  ASSERT_EQ(Run(u"general.stsdialogpos=" + value), 0);
  EXPECT_EQ(Value(u"general.ini", u"general", u"stsdialogpos"), value);
  EXPECT_EQ(std::u16string(ReloadedSettings(u"Qx Fax").general_stsdialogpos), value.substr(0, 19));
  // A line break in the value ends it: nothing gets into the file as a
  // section of its own.
  ASSERT_EQ(Run(u"general.stsdialogpos=10,20\n[injected]"), 0);
  EXPECT_EQ(Narrow(Value(u"general.ini", u"general", u"stsdialogpos")), "10,20");
  char16_t sections[kTextCapacity] = {};
  plat::GetPrivateProfileSectionNamesW(sections, kTextCapacity,
                                       PrinterFile(u"general.ini").c_str());
  EXPECT_EQ(Narrow(sections), "general");
  EXPECT_EQ(sections[TextLength(sections) + 1], 0);
}

TEST_F(SettingKeyRuns, SentinelTemplateKeepsTheEncodingOfTheOldFile) {
  const std::u16string value = u"Gr\u00FC\u00DFe [%Page] \u20AC";
  const std::string ansi =
      "Gr\xFC\xDF"
      "e [%Page] \x80";
  std::string utf16le = "\xFF\xFE";
  std::string utf16be = "\xFE\xFF";
  for (char16_t unit : value) {
    utf16le += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    utf16be += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  }
  const std::string utf8 =
      "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
      "e [%Page] \xE2\x82\xAC";
  const struct {
    const char* name;
    bool exists;
    std::string before;
    std::string after;
  } cases[] = {
      {"no file: ANSI without mark", false, "", ansi},
      {"empty file: ANSI", true, "", ansi},
      {"unmarked text: ANSI", true, "old template text", ansi},
      {"UTF-8 mark", true, "\xEF\xBB\xBFold", utf8},
      {"UTF-16LE mark", true, std::string("\xFF\xFEo\0l\0d\0", 8), utf16le},
      {"UTF-16BE mark", true, std::string("\xFE\xFF\0o\0l\0d", 8), utf16be},
      {"UTF-16LE mark alone", true, "\xFF\xFE", utf16le},
      {"one byte of a mark", true, "\xFF", ansi},
  };
  const std::u16string path = PrinterFile(u"sentineltemplate.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(HostPath(path));
    if (c.exists) PutFile(path, c.before);
    ASSERT_EQ(Run(u"general.sentineltemplate=" + value), 0);
    EXPECT_EQ(FileBytes(path), c.after);
  }
  // An empty value leaves the mark alone.
  PutFile(path, "\xFE\xFF");
  ASSERT_EQ(Run(u"general.sentineltemplate="), 0);
  EXPECT_EQ(FileBytes(path), "\xFE\xFF");
}

TEST_F(SettingKeyRuns, SentinelTemplateThatCannotBeReplacedStays) {
  const std::u16string path = PrinterFile(u"sentineltemplate.txt");
  PutFile(path, "keep me");
  ASSERT_TRUE(plat::SetFileAttributesW(path.c_str(), plat::kFileAttributeReadOnly));
  ASSERT_EQ(Run(u"general.sentineltemplate=new"), 0);
  EXPECT_EQ(FileBytes(path), "keep me");
  EXPECT_EQ(Narrow(Value(u"save.ini", u"save", u"popupdialog")), "2");  // the save still ran
}

// The new text takes the old one's place whole: a disk that fills up during
// the write leaves the old text, not an empty or cut file, and no temporary.
TEST_F(SettingKeyRuns, SentinelTemplateKeepsTheOldTextWhenTheDiskIsFull) {
  const std::u16string path = PrinterFile(u"sentineltemplate.txt");
  PutFile(path, "keep me");
  const auto before = Snapshot();
  emu::g_host.write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  const int code = Run(u"general.sentineltemplate=a much longer new text");
  emu::RestoreHostCalls();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FileBytes(path), "keep me");
  EXPECT_EQ(Added(before, Snapshot()), std::set<std::string>{});
}

TEST_F(SettingKeyRuns, CopyIniLeavesEveryFileAlone) {
  // A printer without files gets its folder and nothing in it.
  ASSERT_EQ(Run(u"copy.ini=1"), 0);
  EXPECT_TRUE(PrinterFiles().empty());

  // Files that a save would rewrite (orientation.ini without its keys, a
  // value outside its range) keep their bytes.
  PutFile(PrinterFile(u"orientation.ini"), "[landscape]\r\n");
  PutFile(PrinterFile(u"image.ini"), "[image]\r\nqfactor=250\r\n");
  PutFile(PrinterFile(u"save.ini"), "[save]\r\nfolder=D:\\Old\\\r\n");
  const auto before = PrinterFiles();
  ASSERT_EQ(Run(u"COPY.INI=anything at all"), 0);
  EXPECT_EQ(PrinterFiles(), before);
}

// ---- the same assignment twice -------------------------------------------
// A deployment that runs its script again must see no change: every key run
// a second time with the same value leaves every file of the machine (the
// spooler's device modes and forms among them) as it was and reports
// "unchanged"; so does the same run after another key of the same file.

// The keys the shared key table leaves out (or does not run in place), with
// the file or object each changes.
struct OtherRepeatCase {
  const char16_t* key;
  const char16_t* value;
  const char16_t* target;
};

const OtherRepeatCase kOtherRepeatCases[] = {
    {u"general.hideui", u"save,image", u"general.ini"},
    {u"general.stsdialogpos", u"123456789012345678901234567890", u"general.ini"},
    {u"general.sentineltemplate", u"[%Page] done", u"sentineltemplate.txt"},
    {u"copy.ini", u"1", u""},
    {u"email.enable", u"1", u"email.ini"},
    {u"email.method", u"7", u"email.ini"},
    {u"email.port", u"587", u"email.ini"},
    {u"email.from", u"fax@example.com", u"email.ini"},
    {u"email.to", u"a@x.org; b@y.org", u"email.ini"},
    {u"email.cc", u"boss@example.com", u"email.ini"},
    {u"email.body", u"Please find the fax attached.", u"emailbody.txt"},
    {u"email.displayname", u"Fax Printer", u"email.ini"},
    {u"email.servername", u"smtp.example.com", u"email.ini"},
    {u"email.username", u"faxuser", u"email.ini"},
    {u"email.priority", u"5", u"email.ini"},
    {u"email.ssl", u"1", u"email.ini"},
    {u"email.auth", u"9", u"email.ini"},
    {u"email.encoding", u"-1", u"email.ini"},
    {u"email.subject", u"Fax [%Page]", u"email.ini"},
    {u"email.zip", u"0", u"email.ini"},
    {u"email.maxsize", u"99", u"email.ini"},
    {u"email.deletefiles", u"1", u"email.ini"},
    {u"email.profile", u"Outlook", u"email.ini"},
    {u"email.sharedsession", u"0", u"email.ini"},
    {u"email.password", u"S3cret pass", u"email.ini"},
    {u"watermark.enable", u"1", u"watermark.ini"},
    {u"watermark.watermark_%d.type", u"1", u"watermark.ini"},
    {u"watermark.watermark_%d.enable", u"1", u"watermark.ini"},
    {u"watermark.watermark_%d.displayname", u"Stamp", u"watermark.ini"},
    {u"watermark.watermark_%d.watermark", u"CONFIDENTIAL", u"watermark.ini"},
    {u"watermark.watermark_%d.font", u"Arial", u"watermark.ini"},
    {u"watermark.watermark_%d.pagerange", u"1-3,7", u"watermark.ini"},
    {u"watermark.watermark_%d.size", u"2", u"watermark.ini"},
    {u"watermark.watermark_%d.opacity", u"250", u"watermark.ini"},
    {u"watermark.watermark_%d.angle", u"45", u"watermark.ini"},
    {u"watermark.watermark_%d.position", u"12", u"watermark.ini"},
    {u"watermark.watermark_%d.offsetx", u"-30", u"watermark.ini"},
    {u"watermark.watermark_%d.offsety", u"15", u"watermark.ini"},
    {u"watermark.watermark_%d.color", u"0;128;255", u"watermark.ini"},
    {u"watermark.watermark_%d.style", u"Italic Underline", u"watermark.ini"},
    {u"printerredirection.enable", u"1", u"printerredirection.ini"},
    {u"printerredirection.fit", u"1", u"printerredirection.ini"},
    {u"printerredirection.copies", u"0", u"printerredirection.ini"},
    {u"printerredirection.printer_%d.enable", u"1", u"printerredirection.ini"},
    {u"printerredirection.printer_%d.name", u" Office Laser ", u"printerredirection.ini"},
    {u"printer.8.dmPaperSize", u"9", u"level 8"},
    {u"printer.9.dmPaperSize", u"1", u"level 9"},
    {u"printer.8.dmPrintQuality", u"200x100", u"level 8"},
    {u"printer.9.dmPrintQuality", u"300 dpi x 300 dpi", u"level 9"},
    {u"printer.9.dmColor", u"2", u"level 9"},
    {u"printer.9.dmOrientation", u"2", u"level 9"},
    {u"printer.8.dmColor", u"2", u"level 8"},
    {u"printer.8.dmOrientation", u"2", u"level 8"},
    {u"gpd.papersize", u"A4;A0;LETTER:A4", u"description"},
    {u"gpd.dpi", u"200x200;200x100:200x200", u"description"},
    {u"gpd.color", u"mono", u"description"},
    {u"gpd.orientation", u"all:landscape", u"description"},
};

// Keys whose stored value rests on another key (documented in the key
// reference) run after an assignment that takes that dependence away: all
// four dialog parts hidden make save.popupdialog read as 2, the automatic
// settings of e-mail method 0 set port, SSL and authentication.
const struct {
  const char16_t* key;
  const char16_t* setup;
} kDependentKeys[] = {
    {u"save.popupdialog", u"general.hideui=image"},
    {u"email.port", u"email.method=1"},
    {u"email.ssl", u"email.method=1"},
    {u"email.auth", u"email.method=1"},
};

// Two keys of each file or object that change neither each other nor the
// keys of the tables above; the second stands in for a key that is the first.
const struct {
  const char16_t* target;
  const char16_t* first;
  const char16_t* second;
} kNeighbours[] = {
    {u"save.ini", u"save.basefilename=other [%Page]", u"save.filenameindex=3"},
    {u"image.ini", u"tiff-fax.lineheight=1234", u"tiff-fax.software=Other"},
    {u"general.ini", u"general.sentinelfile=other.txt", u"general.tipdlg=0"},
    {u"docuname.ini", u"docuname.unwantedstrings=Other", u"docuname.removepath=1"},
    {u"app.ini", u"app.parameters=/x", u"app.name=other.exe"},
    {u"text.ini", u"text.formfeed=1", u"text.encoding=2"},
    {u"advimage.ini", u"trim.left=9", u"crop.originx=3"},
    {u"orientation.ini", u"landscape.angle=90", u"landscape.autorotate=0"},
    {u"event.ini", u"event.cancelprint=C:\\other.exe", u"event.endpage=C:\\other.exe"},
    {u"message.ini", u"message.apptitle=Other", u"message.msgname=OTHER"},
    {u"email.ini", u"email.subject=Other", u"email.cc=other@example.com"},
    {u"emailbody.txt", u"email.subject=Other", nullptr},
    {u"watermark.ini", u"watermark.watermark_7.displayname=Other",
     u"watermark.watermark_7.size=20"},
    {u"printerredirection.ini", u"printerredirection.copies=2", u"printerredirection.fit=0"},
    {u"level 8", u"printer.8.dmColor=1", u"printer.8.dmOrientation=1"},
    {u"level 9", u"printer.9.dmColor=1", u"printer.9.dmOrientation=1"},
    {u"description", u"gpd.color=all", u"gpd.orientation=portrait"},
};

class RepeatedRuns : public SettingKeyRuns {
 protected:
  static constexpr char16_t kReport[] = u"C:\\report.json";

  void SetUp() override {
    SettingKeyRuns::SetUp();
    AddPrinter(u"Office Laser", "plain.gpd");
    TextBuffer description = {};
    IsProductPrinter(u"Qx Fax", description);
    std::ifstream in(std::filesystem::path(OVRIX_SOURCE_DIR) / "tests/fixtures/qxfax.gpd",
                     std::ios::binary);
    PutFile(description, std::string(std::istreambuf_iterator<char>(in), {}));
    setenv("OVRIXCFG_REPORT", "C:\\report.json", 1);
  }

  void TearDown() override {
    unsetenv("OVRIXCFG_REPORT");
    SettingKeyRuns::TearDown();
  }

  // Every file of the machine with its bytes, but the report and the lock
  // files of the named mutexes.
  std::map<std::string, std::string> MachineFiles() const {
    const std::string report = HostPath(kReport);
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      const std::string path = entry.path().string();
      if (!entry.is_regular_file() || path == report ||
          path.find("/system/mutexes") != std::string::npos) {
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      files[path.substr(root_.size())] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  // Runs the assignment again and expects nothing anywhere to change.
  void ExpectNoChangeFrom(const std::u16string& assignment, const std::string& after) {
    SCOPED_TRACE("again" + after);
    const auto before = MachineFiles();
    ASSERT_EQ(Run(assignment), 0);
    const std::string report = FileBytes(kReport);
    EXPECT_NE(report.find("\"outcome\": \"unchanged\""), std::string::npos) << report;
    const auto now = MachineFiles();
    for (const auto& [path, bytes] : now) {
      const auto old = before.find(path);
      if (old == before.end()) {
        ADD_FAILURE() << path << " made";
      } else {
        EXPECT_TRUE(old->second == bytes) << path << " changed";
      }
    }
    EXPECT_EQ(now.size(), before.size());
  }

  // The assignment on a printer without files, then again at once, then
  // again after a neighbour of the same target.
  void RunTwice(const std::u16string& key, const char16_t* value, const std::u16string& target) {
    const std::u16string assignment = key + u"=" + value;
    SCOPED_TRACE(Narrow(assignment));
    ForgetPrinterFolder();
    for (const auto& d : kDependentKeys) {
      if (key == d.key) {
        ASSERT_EQ(Run(d.setup), 0);
      }
    }
    ASSERT_EQ(Run(assignment), 0);
    ExpectNoChangeFrom(assignment, "");
    for (const auto& n : kNeighbours) {
      if (target != n.target) continue;
      const std::u16string first = n.first;
      const bool same =
          plat::lstrcmpiW(first.substr(0, first.find(u'=')).c_str(), key.c_str()) == 0;
      const char16_t* neighbour = same ? n.second : n.first;
      if (neighbour == nullptr) continue;
      ASSERT_EQ(Run(neighbour), 0);
      ExpectNoChangeFrom(assignment, " after " + Narrow(neighbour));
    }
  }
};

// A numbered key's row spelled with watermark or target 3.
std::u16string Numbered(const char16_t* rowKey) {
  std::u16string key = rowKey;
  const size_t at = key.find(u"%d");
  if (at != std::u16string::npos) key.replace(at, 2, u"3");
  return key;
}

TEST_F(RepeatedRuns, EveryKeyTwiceChangesNothingTheSecondTime) {
  for (const KeyRow& row : SharedKeyRows()) {
    if (IsPlainRow(row)) RunTwice(row.key, row.value.c_str(), row.file);
  }
  for (const OtherRepeatCase& c : kOtherRepeatCases) RunTwice(Numbered(c.key), c.value, c.target);
}

// A lone backslash reads as the documents folder, so it is stored as that;
// any other folder gets its final backslash. Either way, given again, it
// changes nothing.
TEST_F(RepeatedRuns, FolderIsStoredAsTheLoadReadsIt) {
  const struct {
    const char16_t* value;
    std::u16string stored;
  } cases[] = {{u"\\", ShellFolder(plat::kCsidlPersonal) + u"\\"}, {u"X", u"X\\"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.value));
    ASSERT_EQ(Run(u"save.folder=E:\\Out"), 0);
    const std::u16string assignment = std::u16string(u"save.folder=") + c.value;
    ASSERT_EQ(Run(assignment), 0);
    EXPECT_EQ(Value(u"save.ini", u"save", u"folder"), c.stored);
    ExpectNoChangeFrom(assignment, "");
  }
}

// The dependences kept: without the setup, the key's value is replaced by
// the next key of its file, and the same assignment is a change again.
TEST_F(RepeatedRuns, DependentKeysChangeAgainAfterANeighbour) {
  const struct {
    const char16_t* assignment;
    const char16_t* neighbour;
  } cases[] = {
      {u"save.popupdialog=0", u"save.basefilename=other"},
      {u"email.port=587", u"email.subject=Other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.assignment));
    ForgetPrinterFolder();
    ASSERT_EQ(Run(c.assignment), 0);
    ASSERT_EQ(Run(c.neighbour), 0);
    ASSERT_EQ(Run(c.assignment), 0);
    EXPECT_NE(FileBytes(kReport).find("\"outcome\": \"changed\""), std::string::npos);
  }
}

TEST_F(RepeatedRuns, EveryRowIsRunTwice) {
  size_t count = 0;
  const SettingKey* rows = SettingKeyTable(&count);
  const std::vector<KeyRow> shared = SharedKeyRows();
  for (size_t i = 0; i < count; ++i) {
    const std::u16string key = rows[i].key;
    const bool covered = std::any_of(shared.begin(), shared.end(),
                                     [&](const KeyRow& row) {
                                       return IsPlainRow(row) && key == row.key;
                                     }) ||
                         std::any_of(std::begin(kOtherRepeatCases), std::end(kOtherRepeatCases),
                                     [&](const OtherRepeatCase& c) { return key == c.key; });
    EXPECT_TRUE(covered) << Narrow(key) << " is not run twice";
  }
}

// The key reference lists exactly the table's keys and second names, each
// as the first column of a row of its table.
TEST(SettingKeyReference, ListsEveryKeyOfTheTable) {
  const std::filesystem::path doc =
      std::filesystem::path(OVRIX_SOURCE_DIR) / "docs/setting-keys.md";
  std::ifstream in(doc);
  ASSERT_TRUE(in) << doc;
  std::set<std::string> documented;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const size_t end = line.find('`', 3);
    if (end != std::string::npos) documented.insert(line.substr(3, end - 3));
  }
  std::set<std::string> keys;
  size_t count = 0;
  const SettingKey* rows = SettingKeyTable(&count);
  for (size_t i = 0; i < count; ++i) {
    keys.insert(Narrow(rows[i].key));
    if (rows[i].alias[0] != 0) keys.insert(Narrow(rows[i].alias));
  }
  for (const std::string& key : keys)
    EXPECT_EQ(documented.count(key), 1u) << key << " undocumented";
  for (const std::string& key : documented)
    EXPECT_EQ(keys.count(key), 1u) << key << " not in the table";
}

}  // namespace
