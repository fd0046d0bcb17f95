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

struct PlainCase {
  const char16_t* key;
  const char16_t* value;
  const char16_t* file;
  const char16_t* section;
  const char16_t* iniKey;
  const char16_t* text;  // as read back after the save
};

// Every plain key, each in a run of its own on a printer without files. The
// values stay inside the ranges of the record's normalisation unless the
// case shows a conversion or a normalisation.
const PlainCase kPlainCases[] = {
    {u"save.folder", u"D:\\Faxes", u"save.ini", u"save", u"folder", u"D:\\Faxes\\"},
    {u"save.basefilename", u"Invoice [%Page]", u"save.ini", u"save", u"basefilename",
     u"Invoice [%Page]"},
    {u"save.filenameindex", u"7", u"save.ini", u"save", u"filenameindex", u"7"},
    {u"save.filexistact", u"2", u"save.ini", u"save", u"filexistact", u"2"},
    {u"save.popupdialog", u"0", u"save.ini", u"save", u"popupdialog", u"0"},
    {u"image.fileformat", u"5", u"image.ini", u"image", u"fileformat", u"5"},
    {u"image.imagecolor", u"2", u"image.ini", u"image", u"imagecolor", u"2"},
    {u"image.compression", u"3", u"image.ini", u"image", u"compression", u"3"},
    {u"image.color2bwthreshold", u"300", u"image.ini", u"image", u"color2bwthreshold", u"44"},
    {u"bmp.fileformat", u"0", u"image.ini", u"image", u"fileformat", u"0"},
    {u"bmp.imagecolor", u"3", u"image.ini", u"image", u"imagecolor", u"3"},
    {u"bmp.compression", u"4", u"image.ini", u"image", u"compression", u"4"},
    {u"tiff.fileformat", u"6", u"image.ini", u"image", u"fileformat", u"6"},
    {u"tiff.imagecolor", u"1", u"image.ini", u"image", u"imagecolor", u"1"},
    {u"tiff.compression", u"259", u"image.ini", u"image", u"compression", u"3"},
    {u"jpeg.fileformat", u"2", u"image.ini", u"image", u"fileformat", u"2"},
    {u"jpeg.imagecolor", u"3", u"image.ini", u"image", u"imagecolor", u"3"},
    {u"jpeg.compression", u"6", u"image.ini", u"image", u"compression", u"6"},
    {u"image.pagetype", u"2", u"image.ini", u"image", u"pagetype", u"2"},
    {u"image.rowsperstrip", u"1", u"image.ini", u"image", u"rowsperstrip", u"1"},
    {u"image.qfactor", u"90", u"image.ini", u"image", u"qfactor", u"90"},
    {u"tiff.pagetype", u"1", u"image.ini", u"image", u"pagetype", u"1"},
    {u"tiff.rowsperstrip", u"258", u"image.ini", u"image", u"rowsperstrip", u"2"},
    {u"tiff.qfactor", u"50", u"image.ini", u"image", u"qfactor", u"50"},
    {u"jpeg.qfactor", u"356", u"image.ini", u"image", u"qfactor", u"100"},
    {u"tiff-fax.fillorder", u"1", u"image.ini", u"tiff-fax", u"fillorder", u"1"},
    {u"tiff-fax.forcefaxdpi", u"1", u"image.ini", u"tiff-fax", u"forcefaxdpi", u"1"},
    {u"tiff-fax.faxdpi", u"1", u"image.ini", u"tiff-fax", u"faxdpi", u"1"},
    {u"tiff-fax.adjustwidth", u"1", u"image.ini", u"tiff-fax", u"adjustwidth", u"1"},
    {u"tiff-fax.t4options", u"5", u"image.ini", u"tiff-fax", u"t4options", u"5"},
    {u"tiff-fax.pagenumber", u"1", u"image.ini", u"tiff-fax", u"pagenumber", u"1"},
    {u"tiff-fax.datetime", u"0", u"image.ini", u"tiff-fax", u"datetime", u"0"},
    {u"tiff-fax.software", u"Qx Fax Suite 5", u"image.ini", u"tiff-fax", u"software",
     u"Qx Fax Suite 5"},
    {u"tiff-fax.adjustheight", u"1", u"image.ini", u"tiff-fax", u"adjustheight", u"1"},
    {u"tiff-fax.lineheight", u"3300", u"image.ini", u"tiff-fax", u"lineheight", u"3300"},
    {u"general.hidestsdialog", u"0", u"general.ini", u"general", u"hidestsdialog", u"0"},
    {u"general.stsdlgtransparency", u"75", u"general.ini", u"general", u"opacity", u"75"},
    {u"general.opacity", u"300", u"general.ini", u"general", u"opacity", u"44"},
    {u"general.startdlgindex", u"2", u"general.ini", u"general", u"startdlgindex", u"2"},
    {u"general.startsubdlgindex", u"5", u"general.ini", u"general", u"startsubdlgindex", u"5"},
    {u"general.tipdlg", u"1", u"general.ini", u"general", u"tipdlg", u"1"},
    {u"general.sentinel", u"1", u"general.ini", u"general", u"sentinel", u"1"},
    {u"general.bStartDocFolder", u"1", u"general.ini", u"general", u"startdocfilename", u"1"},
    {u"general.startdocfilename", u"2", u"general.ini", u"general", u"startdocfilename", u"2"},
    {u"general.ovrixsrvresident", u"0", u"general.ini", u"general", u"ovrixsrvresident", u"0"},
    {u"general.zip", u"1", u"general.ini", u"general", u"zip", u"1"},
    {u"general.sentinelfile", u"done.txt", u"general.ini", u"general", u"sentinelfile",
     u"done.txt"},
    {u"docuname.removepath", u"0", u"docuname.ini", u"docuname", u"removepath", u"0"},
    {u"docuname.removestrings", u"1", u"docuname.ini", u"docuname", u"removestrings", u"1"},
    {u"docuname.unwantedstrings", u"Draft;Copy of", u"docuname.ini", u"docuname",
     u"unwantedstrings", u"Draft;Copy of"},
    {u"app.name", u"C:\\Tools\\post.exe", u"app.ini", u"application", u"name",
     u"C:\\Tools\\post.exe"},
    {u"app.parameters", u"/q /f", u"app.ini", u"application", u"parameters", u"/q /f"},
    {u"app.enableapp", u"1", u"app.ini", u"application", u"enableapp", u"1"},
    {u"app.rundefaultapp", u"0", u"app.ini", u"application", u"rundefaultapp", u"0"},
    {u"app.waitappcompletion", u"1", u"app.ini", u"application", u"waitappcompletion", u"1"},
    {u"app.apptimeoutinterval", u"120", u"app.ini", u"application", u"apptimeoutinterval", u"120"},
    {u"text.file", u"D:\\Text\\", u"text.ini", u"text", u"file", u"D:\\Text\\document"},
    {u"text.suppressimage", u"1", u"text.ini", u"text", u"suppressimage", u"1"},
    {u"text.enabletextout", u"1", u"text.ini", u"text", u"enabletextout", u"1"},
    {u"text.appending", u"1", u"text.ini", u"text", u"appending", u"1"},
    {u"text.prefixbom", u"0", u"text.ini", u"text", u"prefixbom", u"0"},
    {u"text.encoding", u"1", u"text.ini", u"text", u"encoding", u"1"},
    {u"text.linebreaks", u"2", u"text.ini", u"text", u"linebreaks", u"2"},
    {u"text.formfeed", u"0", u"text.ini", u"text", u"formfeed", u"0"},
    {u"crop.enable", u"1", u"advimage.ini", u"crop", u"enable", u"1"},
    {u"crop.originx", u"10", u"advimage.ini", u"crop", u"originx", u"10"},
    {u"crop.originy", u"20", u"advimage.ini", u"crop", u"originy", u"20"},
    {u"crop.dimx", u"300", u"advimage.ini", u"crop", u"dimx", u"300"},
    {u"crop.dimy", u"400", u"advimage.ini", u"crop", u"dimy", u"400"},
    {u"scaling.enable", u"1", u"advimage.ini", u"scale", u"enable", u"1"},
    {u"scaling.type", u"2", u"advimage.ini", u"scale", u"type", u"2"},
    {u"scaling.horizontal", u"2.5", u"advimage.ini", u"scale", u"horizontal", u"2.5000"},
    {u"scaling.vertical", u"12.25", u"advimage.ini", u"scale", u"vertical", u"3.0000"},
    {u"trim.enable", u"1", u"advimage.ini", u"trim", u"enable", u"1"},
    {u"trim.left", u"5", u"advimage.ini", u"trim", u"left", u"5"},
    {u"trim.right", u"6", u"advimage.ini", u"trim", u"right", u"6"},
    {u"trim.top", u"7", u"advimage.ini", u"trim", u"top", u"7"},
    {u"trim.bottom", u"8", u"advimage.ini", u"trim", u"bottom", u"8"},
    {u"invert.enable", u"1", u"advimage.ini", u"invert", u"enable", u"1"},
    {u"rotate.enable", u"1", u"advimage.ini", u"rotate", u"enable", u"1"},
    {u"rotate.angle", u"270", u"advimage.ini", u"rotate", u"angle", u"270"},
    {u"flip.enable", u"1", u"advimage.ini", u"flip", u"enable", u"1"},
    {u"flip.type", u"1", u"advimage.ini", u"flip", u"type", u"1"},
    {u"landscape.autorotate", u"1", u"orientation.ini", u"landscape", u"autorotate", u"1"},
    {u"landscape.angle", u"270", u"orientation.ini", u"landscape", u"angle", u"270"},
    {u"transpose.enable", u"1", u"advimage.ini", u"transpose", u"enable", u"1"},
    {u"event.enable", u"0", u"event.ini", u"event", u"enable", u"0"},
    {u"event.startdoc", u"C:\\Tools\\start.exe", u"event.ini", u"event", u"startdoc",
     u"C:\\Tools\\start.exe"},
    {u"event.enddoc", u"C:\\Tools\\end.exe", u"event.ini", u"event", u"enddoc",
     u"C:\\Tools\\end.exe"},
    {u"event.startpage", u"C:\\Tools\\page.exe", u"event.ini", u"event", u"startpage",
     u"C:\\Tools\\page.exe"},
    {u"event.endpage", u"C:\\Tools\\done.exe", u"event.ini", u"event", u"endpage",
     u"C:\\Tools\\done.exe"},
    {u"event.cancelprint", u"C:\\Tools\\undo.exe", u"event.ini", u"event", u"cancelprint",
     u"C:\\Tools\\undo.exe"},
    {u"message.enable", u"1", u"message.ini", u"message", u"enable", u"1"},
    {u"message.msgpost", u"0", u"message.ini", u"message", u"msgpost", u"0"},
    {u"message.msgtype", u"2x", u"message.ini", u"message", u"msgtype", u"2"},
    {u"message.apptitle", u"Fax Monitor", u"message.ini", u"message", u"apptitle", u"Fax Monitor"},
    {u"message.msgname", u"QX_DONE", u"message.ini", u"message", u"msgname", u"QX_DONE"},
};

TEST_F(SettingKeyRuns, EveryPlainKeyReachesItsFile) {
  for (const PlainCase& c : kPlainCases) {
    SCOPED_TRACE(Narrow(c.key) + "=" + Narrow(c.value));
    ForgetPrinterFolder();
    ASSERT_EQ(Run(std::u16string(c.key) + u"=" + c.value), 0);
    EXPECT_EQ(Narrow(Value(c.file, c.section, c.iniKey)), Narrow(c.text));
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
  for (size_t i = 0; i < count; ++i) {
    const std::u16string key = rows[i].key;
    const bool covered =
        std::any_of(std::begin(kPlainCases), std::end(kPlainCases),
                    [&](const PlainCase& c) { return key == c.key; }) ||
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

// The keys kPlainCases leaves out, with the file or object each changes.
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
  for (const PlainCase& c : kPlainCases) RunTwice(c.key, c.value, c.file);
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
  for (size_t i = 0; i < count; ++i) {
    const std::u16string key = rows[i].key;
    const bool covered = std::any_of(std::begin(kPlainCases), std::end(kPlainCases),
                                     [&](const PlainCase& c) { return key == c.key; }) ||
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
