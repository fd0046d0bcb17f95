// Loading and saving a printer's settings on an emulated machine: what a
// first save creates, which files a later save rewrites and which it leaves
// alone, value formats, the hideui rule, read-only files, damaged files, and
// the event and message keys that write their file at once.
#include "store/settings_io.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cfg/setting_keys.h"
#include "machine_fixture.h"
#include "store/event_message_keys.h"
#include "store/locations.h"
#include "store/settings_readers.h"
#include "store/settings_writers.h"
#include "test_run.h"
#include "util/text.h"

namespace {

constexpr char16_t kPrinter[] = u"QX Fax";

// The nine files every save writes when they are missing.
const char16_t* const kCoreFiles[] = {
    u"save.ini",     u"image.ini",    u"general.ini",     u"app.ini",   u"text.ini",
    u"docuname.ini", u"advimage.ini", u"orientation.ini", u"paper.ini",
};

// The text of a UTF-16LE file with byte-order mark, as UTF-8; empty for any
// other file.
std::string Utf16Text(const std::string& bytes) {
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return {};
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return emu::ToUtf8(text.c_str());
}

// A file of tests/fixtures/first-save, its lines ended in CR LF as the
// tool writes them.
std::string FirstSaveText(const char16_t* file) {
  std::ifstream in(std::filesystem::path(OVRIX_SOURCE_DIR) / "tests/fixtures/first-save" /
                   emu::ToUtf8(file));
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a checkout with CR LF
    text += line + "\r\n";
  }
  return text;
}

class LoadSave : public EmulatedMachine {
 protected:
  void SetUp() override {
    EmulatedMachine::SetUp();
    CopyBounded(TestRun().printerName, kTextCapacity, kPrinter);
  }

  static std::u16string Path(const char16_t* file) {
    TextBuffer path;
    GetPrinterFilePath(kPrinter, file, path);
    return path;
  }
  std::u16string DefaultFolder() const {
    return ShellFolder(plat::kCsidlProgramFiles) + u"\\qxpfaxprinter50\\default\\";
  }
  std::string Text(const char16_t* file) const { return Utf16Text(FileBytes(Path(file))); }
  void Put(const char16_t* file, const std::string& utf8) { PutFile(Path(file), Utf16File(utf8)); }

  // A value as the platform reads it back.
  static std::u16string Value(const char16_t* file, const char16_t* section, const char16_t* key) {
    TextBuffer value = {};
    plat::GetPrivateProfileStringW(section, key, u"<missing>", value, kTextCapacity,
                                   Path(file).c_str());
    return value;
  }

  static SettingsRecord Load() {
    SettingsRecord record;
    LoadSettings(kPrinter, &record, nullptr);
    return record;
  }

  // Every core file as the tool writes it for the loaded record: the state of
  // a printer that has been saved once.
  static SettingsRecord LoadAndSaveOnce() {
    SettingsRecord record = Load();
    SaveSettings(kPrinter, &record, nullptr);
    return Load();
  }

  // Moves every core file's modification time an hour back, so that any
  // write shows.
  void AgeCoreFiles() {
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char16_t* file : kCoreFiles) {
      std::filesystem::last_write_time(HostPath(Path(file)), old);
    }
  }

  struct FileState {
    std::string bytes;
    std::filesystem::file_time_type time;
  };
  std::map<std::u16string, FileState> CoreFileStates() const {
    std::map<std::u16string, FileState> states;
    for (const char16_t* file : kCoreFiles) {
      states[file] = {FileBytes(Path(file)),
                      std::filesystem::last_write_time(HostPath(Path(file)))};
    }
    return states;
  }
};

// ---- first save ---------------------------------------------------------------

TEST_F(LoadSave, PrinterWithoutFilesLoadsDefaultsAndFirstSaveCreatesTheNineFiles) {
  SettingsRecord record = Load();
  SettingsRecord expected;
  ClearSettings(&expected);
  SetSaveIniDefaults(&expected);
  SetImageIniDefaults(&expected);
  SetOrientationIniDefaults(&expected);
  SetGeneralIniDefaults(&expected);
  SetAppIniDefaults(&expected);
  SetDocunameIniDefaults(&expected);
  SetTextIniDefaults(&expected);
  SetAdvimageIniDefaults(&expected);
  SetPaperIniDefaults(&expected);
  SetEventIniDefaults(&expected);
  SetMessageIniDefaults(&expected);
  NormaliseSettings(&expected);
  expected.save_popupdialog = 2;
  const char* differs = FirstDifferentField(record, expected);
  EXPECT_EQ(differs, nullptr) << "field " << differs;

  SaveSettings(kPrinter, &record, nullptr);
  for (const char16_t* file : kCoreFiles) {
    SCOPED_TRACE(emu::ToUtf8(file));
    const std::string bytes = FileBytes(Path(file));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_FALSE(Utf16Text(bytes).empty());
  }
  for (const char16_t* file :
       {u"event.ini", u"message.ini", u"watermark.ini", u"email.ini", u"printerredirection.ini"}) {
    EXPECT_FALSE(FileExists(Path(file).c_str())) << emu::ToUtf8(file);
  }

  // Keys stand in the writers' order, sections as they were first written:
  // as tests/fixtures/first-save/ holds them (the e2e table's files too),
  // but for the folder, the user's documents folder here.
  for (const char16_t* file : kCoreFiles) {
    SCOPED_TRACE(emu::ToUtf8(file));
    std::string golden = FirstSaveText(file);
    const std::string folder = "folder=D:\\Faxes\\\r\n";
    if (const size_t at = golden.find(folder); at != std::string::npos) {
      golden.replace(at, folder.size(), "folder=" + emu::ToUtf8(record.save_folder) + "\r\n");
    }
    EXPECT_FALSE(golden.empty());
    EXPECT_EQ(Text(file), golden);
  }

  // What was written loads back as the same record.
  const SettingsRecord reloaded = Load();
  differs = FirstDifferentField(reloaded, record);
  EXPECT_EQ(differs, nullptr) << "field " << differs;
}

// ---- selective saving -----------------------------------------------------------

// Each file spells one number with a leading zero, which reads as the same
// value but is not how the writer spells it, so any rewrite shows.
TEST_F(LoadSave, OnlyTheFileOfTheChangedFieldIsRewritten) {
  SettingsRecord record = LoadAndSaveOnce();
  for (const char16_t* file : kCoreFiles) {
    std::string text = Text(file);
    const size_t value = text.find_first_of("0123456789", text.find('='));
    ASSERT_NE(value, std::string::npos) << emu::ToUtf8(file);
    text.insert(value, "0");
    Put(file, text);
  }
  AgeCoreFiles();
  const auto before = CoreFileStates();
  record.image_qfactor = 40;
  SaveSettings(kPrinter, &record, nullptr);
  const auto after = CoreFileStates();
  for (const char16_t* file : kCoreFiles) {
    const std::u16string name = file;
    SCOPED_TRACE(emu::ToUtf8(file));
    if (name == u"image.ini" || name == u"orientation.ini") {
      EXPECT_NE(after.at(name).bytes, before.at(name).bytes);
      EXPECT_NE(after.at(name).time, before.at(name).time);
    } else {
      EXPECT_EQ(after.at(name).bytes, before.at(name).bytes);
      EXPECT_EQ(after.at(name).time, before.at(name).time);
    }
  }
  EXPECT_EQ(Value(u"image.ini", u"image", u"qfactor"), u"40");
  EXPECT_EQ(Load().image_qfactor, 40);
}

// orientation.ini is written without comparing: a value the reader takes as
// equal still comes back in the writer's spelling.
TEST_F(LoadSave, OrientationIsWrittenOnEverySave) {
  SettingsRecord record = LoadAndSaveOnce();
  Put(u"orientation.ini", "[landscape]\r\nangle=090\r\n");
  Put(u"paper.ini", "[paper]\r\nunit=02\r\n");
  SaveSettings(kPrinter, &record, nullptr);
  EXPECT_EQ(Text(u"orientation.ini"), "[landscape]\r\nangle=90\r\nautorotate=0\r\n");
  EXPECT_EQ(Text(u"paper.ini"), "[paper]\r\nunit=02\r\n") << "paper.ini is compared";
}

// A normalised field that the writer does not write keeps the file differing:
// it is rewritten on every save, and its own key keeps the old text.
TEST_F(LoadSave, JpgSubsamplingThreeRewritesImageIniOnEverySave) {
  LoadAndSaveOnce();
  const std::string written = Text(u"image.ini");
  for (const char* jpg : {"3", "1"}) {
    SCOPED_TRACE(std::string("jpgsubsampling=") + jpg);
    // qfactor=075 reads as the record's 75 but is not the writer's spelling.
    std::string image = written;
    image.replace(image.find("qfactor=75"), 10, "qfactor=075");
    image += std::string("jpgsubsampling=") + jpg + "\r\n";
    Put(u"image.ini", image);
    SettingsRecord record = Load();
    EXPECT_EQ(record.image_jpgsubsampling, 1);
    for (int save = 0; save < 2; ++save) {
      SaveSettings(kPrinter, &record, nullptr);
      const std::string after = Text(u"image.ini");
      const bool rewritten = after.find("qfactor=75\r\n") != std::string::npos;
      EXPECT_EQ(rewritten, std::string(jpg) == "3") << "save " << save;
      EXPECT_NE(after.find(std::string("jpgsubsampling=") + jpg), std::string::npos);
      Put(u"image.ini", image);
    }
  }
}

// save.folder as set without a final backslash differs from what the reader
// makes of the file, so save.ini is rewritten with it; the next load adds the
// backslash again.
TEST_F(LoadSave, SaveFolderWithoutFinalBackslash) {
  Put(u"save.ini", "[save]\r\nfolder=D:\\Faxes\\\r\n");
  SettingsRecord record = Load();
  EXPECT_EQ(std::u16string(record.save_folder), u"D:\\Faxes\\");
  SetSingleRecentValue(record.save_folder, u"D:\\Faxes");
  SaveSettings(kPrinter, &record, nullptr);
  EXPECT_EQ(Value(u"save.ini", u"save", u"folder"), u"D:\\Faxes");
  EXPECT_EQ(std::u16string(Load().save_folder), u"D:\\Faxes\\");
}

// Only the current value of a recent-values list is written.
TEST_F(LoadSave, RecentListWritesItsFirstEntry) {
  SettingsRecord record = Load();
  const char16_t list[] = u"Second\0First\0";
  std::copy(std::begin(list), std::end(list), record.save_basefilename);
  SaveSettings(kPrinter, &record, nullptr);
  EXPECT_EQ(Value(u"save.ini", u"save", u"basefilename"), u"Second");
}

// ---- value formats -----------------------------------------------------------------

TEST_F(LoadSave, DecimalsAreWrittenWithFourDecimals) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {{2.5f, "2.5000"},     {12.25f, "12.2500"}, {1.0f, "1.0000"},
                        {0.00004f, "0.0000"}, {-3.0f, "-3.0000"},  {123456.0f, "123456.0000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SettingsRecord record = Load();
    record.scale_type = 2;  // no clamping into 1.0 to 3.0
    record.scale_horizontal = c.value;
    WriteAdvimageIni(Path(u"advimage.ini").c_str(), record);
    // The writer's leading blanks (width 7) are not part of the value read.
    EXPECT_EQ(emu::ToUtf8(Value(u"advimage.ini", u"scale", u"horizontal").c_str()), c.text);
    const std::string text = Text(u"advimage.ini");
    EXPECT_NE(text.find(std::string(c.text) + "\r\n"), std::string::npos);
  }
}

TEST_F(LoadSave, IntegerFormats) {
  SettingsRecord record = Load();
  record.image_fileformat = 5;  // record code of file code 2
  record.image_imagecolor = 3;
  record.save_filenameindex = 0xFFFFFFFFu;  // capped at 4294967280
  record.application_apptimeoutinterval = 60;
  record.crop_unit = 255;
  SaveSettings(kPrinter, &record, nullptr);
  EXPECT_EQ(Value(u"image.ini", u"image", u"fileformat"), u"2");
  EXPECT_EQ(Value(u"save.ini", u"save", u"filenameindex"), u"-16");
  EXPECT_EQ(Value(u"advimage.ini", u"crop", u"unit"), u"255");
  const SettingsRecord reloaded = Load();
  EXPECT_EQ(reloaded.image_fileformat, 5);
  EXPECT_EQ(reloaded.save_filenameindex, 0xFFFFFFF0u);
  EXPECT_EQ(reloaded.crop_unit, 255);

  record.image_fileformat = 2;
  SaveSettings(kPrinter, &record, nullptr);
  EXPECT_EQ(Value(u"image.ini", u"image", u"fileformat"), u"5");
}

// ovrixctl saves a stretch of plain number keys once, relying on this: when
// a load would not change the record, a save and a load give it back, for
// every such key and value (the value converted, normalised, written as
// decimal text and read as the same number).
TEST_F(LoadSave, PlainNumberKeysReadBackWhatTheirSaveWrote) {
  const char16_t* const values[] = {u"2", u"300", u"-1", u"2147483647", u"x12"};
  size_t rowCount = 0;
  const SettingKey* rows = SettingKeyTable(&rowCount);
  size_t checked = 0;
  for (size_t row = 0; row < rowCount; ++row) {
    if (!rows[row].plainNumber) continue;
    for (const char16_t* value : values) {
      SCOPED_TRACE(emu::ToUtf8(rows[row].key) + "=" + emu::ToUtf8(value));
      SettingsRecord& record = TestRun().settings;
      record = Load();
      KeyOutcome outcome;
      ASSERT_TRUE(DispatchSetting(TestContext(), rows[row].key, value, &outcome));
      NormaliseSettings(&record);
      SettingsRecord settled = record;
      SettleLoadedSettings(&settled);
      if (!SettingsEqual(settled, record)) continue;  // such a line is saved at once
      SaveSettings(kPrinter, &record, nullptr);
      const SettingsRecord reloaded = Load();
      const char* differs = FirstDifferentField(reloaded, record);
      EXPECT_EQ(differs, nullptr) << differs;
      ++checked;
    }
  }
  EXPECT_GT(checked, 60u * 3u);
}

// A line break in a text would end the entry in the file and make the rest
// entries or sections of their own; only the first line is stored.
TEST_F(LoadSave, TextIsWrittenUpToItsFirstLineBreak) {
  SettingsRecord record = Load();
  CopyBounded(record.application_name, kReadTextCapacity, u"C:\\a.exe\r\n[save]\r\nfolder=E:\\");
  CopyBounded(record.tiff_fax_software, kTextCapacity, u"QX\nenableapp=1");
  SaveSettings(kPrinter, &record, nullptr);
  EXPECT_EQ(Value(u"app.ini", u"application", u"name"), u"C:\\a.exe");
  EXPECT_EQ(Value(u"app.ini", u"save", u"folder"), u"<missing>");
  EXPECT_EQ(Value(u"image.ini", u"tiff-fax", u"software"), u"QX");
  EXPECT_EQ(Value(u"image.ini", u"tiff-fax", u"enableapp"), u"<missing>");
}

// ---- load rules ----------------------------------------------------------------------

TEST_F(LoadSave, HideUiRuleForPopupDialog) {
  struct Case {
    const char* name;
    const char* general;  // nullptr: no general.ini
    uint32_t hideui;
    int32_t popupdialog;
  };
  const Case cases[] = {
      {"no general.ini", nullptr, 240, 2},
      {"no hideui key", "[general]\r\nopacity=50\r\n", 240, 2},
      {"all four parts", "[general]\r\nhideui=proginfo,settings,image,save\r\n", 240, 2},
      {"save only", "[general]\r\nhideui=save\r\n", 16, 0},
      {"three parts", "[general]\r\nhideui=save,image,settings\r\n", 112, 0},
      {"empty", "[general]\r\nhideui=\r\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::DeleteFileW(Path(u"general.ini").c_str());
    if (c.general != nullptr) Put(u"general.ini", c.general);
    Put(u"save.ini", "[save]\r\npopupdialog=0\r\n");
    const SettingsRecord record = Load();
    EXPECT_EQ(record.general_hideui, c.hideui);
    EXPECT_EQ(record.save_popupdialog, c.popupdialog);
  }
}

// The load clears the read-only bit of the core and feature files unless the
// printer folder holds readonly.ini; event.ini and message.ini keep theirs.
TEST_F(LoadSave, ReadOnlyFiles) {
  for (bool marker : {false, true}) {
    SCOPED_TRACE(marker ? "with readonly.ini" : "without readonly.ini");
    LoadAndSaveOnce();
    Put(u"event.ini", "[event]\r\nenable=0\r\n");
    if (marker) Put(u"readonly.ini", "");
    for (const char16_t* file : {u"image.ini", u"watermark.ini", u"event.ini"}) {
      if (!FileExists(Path(file).c_str())) Put(file, "");
      plat::SetFileAttributesW(Path(file).c_str(), plat::kFileAttributeReadOnly);
    }
    const std::string image = FileBytes(Path(u"image.ini"));
    SettingsRecord record = Load();
    EXPECT_EQ(record.event_enable, 0) << "read-only files are still read";
    record.image_qfactor = 10;
    SaveSettings(kPrinter, &record, nullptr);

    const auto readOnly = [&](const char16_t* file) {
      return (plat::GetFileAttributesW(Path(file).c_str()) & plat::kFileAttributeReadOnly) != 0;
    };
    EXPECT_EQ(readOnly(u"image.ini"), marker);
    EXPECT_EQ(readOnly(u"watermark.ini"), marker);
    EXPECT_TRUE(readOnly(u"event.ini"));
    if (marker) {
      EXPECT_EQ(FileBytes(Path(u"image.ini")), image) << "a locked file keeps its contents";
    } else {
      EXPECT_EQ(Value(u"image.ini", u"image", u"qfactor"), u"10");
    }
    for (const char16_t* file : {u"image.ini", u"watermark.ini", u"event.ini", u"readonly.ini"}) {
      plat::SetFileAttributesW(Path(file).c_str(), plat::kFileAttributeNormal);
      plat::DeleteFileW(Path(file).c_str());
    }
  }
}

// A file copied in from the default folder keeps its encoding when saved.
TEST_F(LoadSave, AnsiDefaultFileStaysAnsi) {
  PutFile(DefaultFolder() + u"save.ini", "[save]\r\nbasefilename=Caf\xE9\r\nfilenameindex=3\r\n");
  SettingsRecord record = Load();
  EXPECT_EQ(std::u16string(record.save_basefilename), u"Caf\u00e9");
  record.save_filenameindex = 7;
  SaveSettings(kPrinter, &record, nullptr);
  const std::string bytes = FileBytes(Path(u"save.ini"));
  EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(bytes.find("basefilename=Caf\xE9\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("filenameindex=7\r\n"), std::string::npos);
  EXPECT_EQ(Load().save_filenameindex, 7u);
}

// No printer folder for the name: the load gives the defaults, and neither
// the save nor a writer handed the empty path creates or changes anything.
TEST_F(LoadSave, UnresolvablePrinterWritesNothing) {
  const auto before = Snapshot();
  SettingsRecord record;
  LoadSettings(u"..\\escape", &record, nullptr);
  EXPECT_EQ(record.save_popupdialog, 2);
  EXPECT_EQ(record.image_qfactor, 75);
  SaveSettings(u"..\\escape", &record, nullptr);
  WriteSaveIni(u"", record);
  WritePaperIni(u"", record);
  EXPECT_EQ(Snapshot(), before);
}

// ---- damaged files -----------------------------------------------------------------

TEST_F(LoadSave, DamagedFilesLoadAndSaveLeavesReadableFiles) {
  std::string manySections;
  for (int i = 0; i < 5000; ++i) manySections += "[s" + std::to_string(i) + "]\r\nk=v\r\n";
  std::mt19937 random(9);
  std::string binary;
  for (int i = 0; i < 4000; ++i) binary += static_cast<char>(random() & 0xFF);
  struct Damage {
    const char* name;
    std::string bytes;
  };
  const Damage damages[] = {
      {"no sections", Utf16File("qfactor=7\r\nfolder=D:\\x\r\nunit=1\r\n")},
      {"keys without equals sign",
       Utf16File("[image]\r\nqfactor\r\n[save]\r\nfolder\r\n=\r\n==\r\n")},
      {"10000-character values",
       Utf16File("[image]\r\nsoftware=" + std::string(10000, 's') +
                 "\r\n[save]\r\nfolder=" + std::string(10000, 'f') +
                 "\r\n[scale]\r\nhorizontal=" + std::string(10000, '9') + "\r\n")},
      {"5000 sections", Utf16File(manySections)},
      {"binary bytes", binary},
      {"binary bytes behind a byte-order mark", "\xFF\xFE" + binary},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    for (const char16_t* file : kCoreFiles) PutFile(Path(file), damage.bytes);
    SettingsRecord record = Load();
    record.image_qfactor = 33;
    record.paper_unit = 1;
    SaveSettings(kPrinter, &record, nullptr);
    for (const char16_t* file : kCoreFiles) EXPECT_TRUE(FileExists(Path(file).c_str()));
    EXPECT_EQ(Value(u"image.ini", u"image", u"qfactor"), u"33");
    EXPECT_EQ(Value(u"paper.ini", u"paper", u"unit"), u"1");
    EXPECT_EQ(Value(u"orientation.ini", u"landscape", u"angle"),
              emu::FromUtf8(std::to_string(record.landscape_angle)));
    SettingsRecord again = Load();
    SaveSettings(kPrinter, &again, nullptr);
  }
}

// ---- event and message keys ------------------------------------------------------------

TEST_F(LoadSave, NotificationIntegerKeysStoreParsedNumbers) {
  struct Case {
    SettingHandler handler;
    const char16_t* file;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    const char16_t* stored;
  };
  const Case cases[] = {
      {HandleEventEnable, u"event.ini", u"event", u"enable", u"abc", u"0"},
      {HandleEventEnable, u"event.ini", u"event", u"enable", u"12abc", u"12"},
      {HandleEventEnable, u"event.ini", u"event", u"enable", u"-3", u"-3"},
      {HandleEventEnable, u"event.ini", u"event", u"enable", u"4294967295", u"-1"},
      {HandleMessageEnable, u"message.ini", u"message", u"enable", u" 1", u"1"},
      {HandleMessageMsgpost, u"message.ini", u"message", u"msgpost", u"0x10", u"0"},
      {HandleMessageMsgtype, u"message.ini", u"message", u"msgtype", u"2", u"2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(emu::ToUtf8(c.key) + "=" + emu::ToUtf8(c.value));
    c.handler(TestContext(), -1, c.value);
    EXPECT_EQ(Value(c.file, c.section, c.key), c.stored);
  }
}

TEST_F(LoadSave, NotificationTextKeys) {
  struct Case {
    SettingHandler handler;
    const char16_t* file;
    const char16_t* section;
    const char16_t* key;
  };
  const Case cases[] = {
      {HandleEventStartdoc, u"event.ini", u"event", u"startdoc"},
      {HandleEventEnddoc, u"event.ini", u"event", u"enddoc"},
      {HandleEventStartpage, u"event.ini", u"event", u"startpage"},
      {HandleEventEndpage, u"event.ini", u"event", u"endpage"},
      {HandleEventCancelprint, u"event.ini", u"event", u"cancelprint"},
      {HandleMessageApptitle, u"message.ini", u"message", u"apptitle"},
      {HandleMessageMsgname, u"message.ini", u"message", u"msgname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(emu::ToUtf8(c.key));
    c.handler(TestContext(), -1, u"C:\\Tools\\run me.exe /x=1");
    EXPECT_EQ(Value(c.file, c.section, c.key), u"C:\\Tools\\run me.exe /x=1");
    c.handler(TestContext(), -1, u"");
    EXPECT_EQ(Value(c.file, c.section, c.key), u"") << "an empty value is stored empty";
    EXPECT_NE(Text(c.file).find(emu::ToUtf8(c.key) + "=\r\n"), std::string::npos);
  }
  SettingsRecord record = Load();
  EXPECT_EQ(record.event_startdoc[0], 0);
  HandleEventStartdoc(TestContext(), -1, u"start.exe\r\n[message]\r\nenable=1");
  EXPECT_EQ(Value(u"event.ini", u"event", u"startdoc"), u"start.exe");
  EXPECT_EQ(Value(u"event.ini", u"message", u"enable"), u"<missing>");
}

// The first key creates the file as UTF-16LE holding its one section and key;
// the record and the save leave both files alone.
TEST_F(LoadSave, FirstNotificationKeyCreatesItsFile) {
  SettingsRecord record = Load();
  EXPECT_EQ(record.event_enable, 1);
  HandleEventEnable(TestContext(), -1, u"0");
  SaveSettings(kPrinter, &record, nullptr);
  EXPECT_EQ(FileBytes(Path(u"event.ini")), Utf16File("[event]\r\nenable=0\r\n"));
  EXPECT_FALSE(FileExists(Path(u"message.ini").c_str()));
  EXPECT_EQ(record.event_enable, 1);
  EXPECT_EQ(Load().event_enable, 0);

  HandleMessageMsgname(TestContext(), -1, u"QX_DONE");
  EXPECT_EQ(FileBytes(Path(u"message.ini")), Utf16File("[message]\r\nmsgname=QX_DONE\r\n"));
}

// The platform finds section Event for "event", the reader does not: the
// handler's value lands where the reader never looks.
TEST_F(LoadSave, CapitalSectionNameTakesTheWriteButIsNotRead) {
  Put(u"event.ini", "[Event]\r\nenable=0\r\n");
  HandleEventEnable(TestContext(), -1, u"5");
  HandleEventStartdoc(TestContext(), -1, u"x.exe");
  EXPECT_EQ(Text(u"event.ini"), "[Event]\r\nenable=5\r\nstartdoc=x.exe\r\n");
  const SettingsRecord record = Load();
  EXPECT_EQ(record.event_enable, 1);
  EXPECT_EQ(record.event_startdoc[0], 0);
}

// A read-only event.ini is never unlocked, so the key is not stored; an
// existing ANSI message.ini stays ANSI.
TEST_F(LoadSave, NotificationWritesKeepLockedAndAnsiFiles) {
  Put(u"event.ini", "[event]\r\nenable=1\r\n");
  plat::SetFileAttributesW(Path(u"event.ini").c_str(), plat::kFileAttributeReadOnly);
  HandleEventEnable(TestContext(), -1, u"0");
  EXPECT_EQ(Text(u"event.ini"), "[event]\r\nenable=1\r\n");
  plat::SetFileAttributesW(Path(u"event.ini").c_str(), plat::kFileAttributeNormal);

  PutFile(Path(u"message.ini"), "[message]\r\napptitle=Caf\xE9\r\n");
  HandleMessageEnable(TestContext(), -1, u"1");
  EXPECT_EQ(FileBytes(Path(u"message.ini")), "[message]\r\napptitle=Caf\xE9\r\nenable=1\r\n");
}

// A missing message.ini is not copied from the default folder by the load.
TEST_F(LoadSave, NotificationFilesAreNotSeeded) {
  PutFile(DefaultFolder() + u"message.ini", "[message]\r\nenable=1\r\n");
  PutFile(DefaultFolder() + u"event.ini", "[event]\r\nenable=0\r\n");
  const SettingsRecord record = Load();
  EXPECT_EQ(record.message_enable, 0);
  EXPECT_EQ(record.event_enable, 1);
  EXPECT_FALSE(FileExists(Path(u"message.ini").c_str()));
}

}  // namespace
