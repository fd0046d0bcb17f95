// The settings file readers on an emulated machine: defaults for missing
// files, what each file's keys become (hash matching, sections, conversions,
// cuts), seeding from the default folder, and damaged files that must load
// without harm.
#include "store/settings_readers.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "machine_fixture.h"
#include "store/locations.h"
#include "util/text.h"

namespace {

// Printer whose settings folder every test file is placed in and read from, through
// GetPrinterFilePath.
constexpr char16_t kPrinter[] = u"QX Fax";

// Every byte of the record set to a pattern that no reader produces.
SettingsRecord PoisonedRecord() {
  SettingsRecord record;
  // Fills every byte with 0x5A, so any field a reader leaves alone still shows the pattern and a
  // comparison with an expected record finds stray writes.
  std::memset(&record, 0x5A, sizeof record);
  return record;
}

using Reader = bool (*)(const char16_t*, SettingsRecord*);

// Fixture on the emulated machine that builds paths to the printer's settings files, the default
// seed folder and the Documents folder.
class SettingsReaders : public EmulatedMachine {
 protected:
  static std::u16string Path(const char16_t* file) {
    TextBuffer path;
    GetPrinterFilePath(kPrinter, file, path);
    return path;
  }
  // Folder whose files a reader may copy into the printer folder when the printer's own file is
  // missing. SeedingFromTheDefaultFolder writes its sources here.
  std::u16string DefaultFolder() const {
    return ShellFolder(plat::kCsidlProgramFiles) + u"\\qxpfaxprinter50\\default\\";
  }
  // Ends in a backslash, because the save folder the readers keep is compared with this string as
  // is.
  std::u16string Documents() const { return ShellFolder(plat::kCsidlPersonal) + u"\\"; }

  // Puts the file in the printer folder and runs the reader on a record
  // holding the defaults of every file.
  SettingsRecord Read(const char16_t* file, Reader reader, const std::string& bytes) {
    const std::u16string path = Path(file);
    PutFile(path, bytes);
    // Starts from the poisoned record, not from cleared memory, so a check can tell a value the
    // reader wrote from one it never touched.
    SettingsRecord record = PoisonedRecord();
    // The reader's return value is ignored; every test here judges only the record it produces.
    reader(path.c_str(), &record);
    return record;
  }
};

// Pairs each reader with the function that sets its defaults, so a test can build the record a
// reader should give for a file with nothing in it.
struct ReaderRow {
  const char* name;
  const char16_t* file;
  Reader reader;
  void (*defaults)(SettingsRecord*);
};
// The eleven file readers that take a whole record; watermark.ini is read separately through
// ReadEnableFlag.
const ReaderRow kReaders[] = {
    {"save", u"save.ini", ReadSaveIni, SetSaveIniDefaults},
    {"image", u"image.ini", ReadImageIni, SetImageIniDefaults},
    {"orientation", u"orientation.ini", ReadOrientationIni, SetOrientationIniDefaults},
    {"general", u"general.ini", ReadGeneralIni, SetGeneralIniDefaults},
    {"app", u"app.ini", ReadAppIni, SetAppIniDefaults},
    {"docuname", u"docuname.ini", ReadDocunameIni, SetDocunameIniDefaults},
    {"text", u"text.ini", ReadTextIni, SetTextIniDefaults},
    {"advimage", u"advimage.ini", ReadAdvimageIni, SetAdvimageIniDefaults},
    {"paper", u"paper.ini", ReadPaperIni, SetPaperIniDefaults},
    {"event", u"event.ini", ReadEventIni, SetEventIniDefaults},
    {"message", u"message.ini", ReadMessageIni, SetMessageIniDefaults},
};

// A missing file gives exactly the reader's defaults and leaves every other
// field as it was; an empty file does the same.
TEST_F(SettingsReaders, MissingOrEmptyFileGivesTheDefaultsAndTouchesNothingElse) {
  for (const ReaderRow& row : kReaders) {
    // Each reader runs twice: first with no file at all, then with an empty UTF-16 file.
    for (bool present : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (present ? " empty file" : " missing file"));
      const std::u16string path = Path(row.file);
      if (present) PutFile(path, Utf16File(""));
      // The expected record gets the same poison and then only this reader's defaults, so fields
      // of other files must stay poisoned in both records.
      SettingsRecord expected = PoisonedRecord();
      row.defaults(&expected);
      SettingsRecord record = PoisonedRecord();
      row.reader(path.c_str(), &record);
      // Returns the name of the first field where the two records differ, or null when they match.
      const char* differs = FirstDifferentField(record, expected);
      EXPECT_EQ(differs, nullptr) << "field " << differs;
      // With no seed file in the default folder, a missing file is not created, and an empty file
      // stays in place.
      EXPECT_EQ(FileExists(path.c_str()), present) << "nothing to seed from";
      // Deleting after each pass means the next pass, and the next reader, starts without this
      // file.
      plat::DeleteFileW(path.c_str());
    }
  }
  SettingsRecord record = PoisonedRecord();
  ReadSaveIni(Path(u"save.ini").c_str(), &record);
  EXPECT_EQ(std::u16string(record.save_folder), Documents());
  // The character after the terminator is zero as well, so the default folder is one entry
  // followed by an empty one.
  EXPECT_EQ(record.save_folder[Documents().size() + 1], 0) << "a single entry";
}

struct FileCase {
  const char* name;
  const char16_t* file;
  Reader reader;
  std::string contents;  // UTF-8, written as UTF-16LE
  // The lambda checks only the fields its case is about and gets the Documents path to compare
  // defaults with.
  void (*check)(const SettingsRecord&, const std::u16string& documents);
};

const FileCase kFileCases[] = {
    // save.ini
    {"save keys in any section", u"save.ini", ReadSaveIni,
     "[other]\r\nfolder=D:\\Out\r\nbasefilename=Fax\r\nfilenameindex=-16\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // A folder without a final backslash gains one.
       EXPECT_EQ(std::u16string(r.save_folder), u"D:\\Out\\");
       EXPECT_EQ(std::u16string(r.save_basefilename), u"Fax");
       // -16 is stored in the unsigned 32-bit field as its two's-complement value, 0xFFFFFFF0.
       EXPECT_EQ(r.save_filenameindex, 0xFFFFFFF0u);
     }},
    {"keys are case-sensitive", u"save.ini", ReadSaveIni, "[save]\r\nFolder=D:\\Out\r\nPopupDialog=0\r\n",
     [](const SettingsRecord& r, const std::u16string& documents) {
       // "Folder" and "PopupDialog" do not match the lower-case keys, so both fields keep their
       // defaults.
       EXPECT_EQ(std::u16string(r.save_folder), documents);
       EXPECT_EQ(r.save_popupdialog, 2);
     }},
    {"folder of one character and empty basefilename", u"save.ini", ReadSaveIni,
     "[save]\r\nfolder=D\r\nbasefilename=\r\n",
     [](const SettingsRecord& r, const std::u16string& documents) {
       // A one-character folder is rejected and the Documents default stays. An empty basefilename
       // gives the default text.
       EXPECT_EQ(std::u16string(r.save_folder), documents);
       EXPECT_EQ(std::u16string(r.save_basefilename), u"[%DocName]");
     }},
    {"folder with its backslash keeps one", u"save.ini", ReadSaveIni, "[save]\r\nfolder=D:\\Out\\\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // A backslash that is already there is not doubled.
       EXPECT_EQ(std::u16string(r.save_folder), u"D:\\Out\\");
     }},
    {"last occurrence wins across sections", u"save.ini", ReadSaveIni,
     "[a]\r\nfilexistact=2\r\n[b]\r\nfilexistact=0\r\nfilexistact=7\r\n",
     [](const SettingsRecord& r, const std::u16string&) { EXPECT_EQ(r.save_filexistact, 7); }},
    // image.ini
    {"file code 2 reads as record code 5", u"image.ini", ReadImageIni, "[image]\r\nfileformat=2\r\n",
     [](const SettingsRecord& r, const std::u16string&) { EXPECT_EQ(r.image_fileformat, 5); }},
    {"unknown file code reads as 1", u"image.ini", ReadImageIni, "[image]\r\nfileformat=9\r\n",
     [](const SettingsRecord& r, const std::u16string&) { EXPECT_EQ(r.image_fileformat, 1); }},
    {"image keys count in tiff-fax, fax keys only there", u"image.ini", ReadImageIni,
     "[image]\r\nfaxdpi=1\r\nfillorder=1\r\n[tiff-fax]\r\nfileformat=5\r\nlineheight=1100\r\nsoftware=QX 5\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // File code 5, read from [tiff-fax], becomes record code 2, so image keys are read in that
       // section too.
       EXPECT_EQ(r.image_fileformat, 2);
       // faxdpi and fillorder written under [image] are ignored, so both fax fields keep their
       // defaults of 0 and 2.
       EXPECT_EQ(r.tiff_fax_faxdpi, 0);
       EXPECT_EQ(r.tiff_fax_fillorder, 2);
       EXPECT_EQ(r.tiff_fax_lineheight, 1100);
       EXPECT_EQ(std::u16string(r.tiff_fax_software), u"QX 5");
     }},
    {"fax section name is case-sensitive", u"image.ini", ReadImageIni, "[TIFF-Fax]\r\nfaxdpi=1\r\n",
     [](const SettingsRecord& r, const std::u16string&) { EXPECT_EQ(r.tiff_fax_faxdpi, 0); }},
    {"8-bit and low-8 values keep their low 8 bits", u"image.ini", ReadImageIni,
     "[image]\r\ncompression=276\r\nqfactor=-1\r\ncolor2bwthreshold=513\r\nimagecolor=-1\r\njpgsubsampling=abc\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // 276 is 256 + 20, so the low 8 bits give 20. Likewise -1 gives 255, and 513, which is 512
       // + 1, gives 1.
       EXPECT_EQ(r.image_compression, 20);
       EXPECT_EQ(r.image_qfactor, 255);
       EXPECT_EQ(r.image_color2bwthreshold, 1);
       EXPECT_EQ(r.image_imagecolor, 0xFFFFFFFFu) << "integer fields keep the whole value";
       // Text that is not a number reads as 0.
       EXPECT_EQ(r.image_jpgsubsampling, 0) << "not a number";
     }},
    // general.ini
    {"hideui words", u"general.ini", ReadGeneralIni, "[general]\r\nhideui=Save,PROGINFO\r\n",
     [](const SettingsRecord& r, const std::u16string&) { EXPECT_EQ(r.general_hideui, 144u); }},
    {"hideui empty hides nothing", u"general.ini", ReadGeneralIni, "[general]\r\nhideui=\r\n",
     [](const SettingsRecord& r, const std::u16string&) { EXPECT_EQ(r.general_hideui, 0u); }},
    {"hideui words inside other text", u"general.ini", ReadGeneralIni,
     "[general]\r\nhideui=imagesettings;xsavex\r\n",
     [](const SettingsRecord& r, const std::u16string&) { EXPECT_EQ(r.general_hideui, 16u | 32u | 64u); }},
    {"opacity 300 and startsubdlgindex -1 keep the low 8 bits", u"general.ini", ReadGeneralIni,
     "[general]\r\nopacity=300\r\nstartsubdlgindex=-1\r\nzip=257\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // 300 - 256 = 44. -1 keeps 255, and 257 keeps 1.
       EXPECT_EQ(r.general_opacity, 44);
       EXPECT_EQ(r.general_startsubdlgindex, 255);
       EXPECT_EQ(r.general_zip, 1);
     }},
    {"stsdialogpos takes 19 characters, then trims", u"general.ini", ReadGeneralIni,
     "[general]\r\nstsdialogpos=123456789012345678 9012345678\r\nsentinelfile=  x.txt  \r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // The first 19 characters are 18 digits and a blank. Trimming drops the blank, and the rest
       // of the value is never read.
       EXPECT_EQ(std::u16string(r.general_stsdialogpos), u"123456789012345678");
       // Blanks are trimmed from both ends of sentinelfile.
       EXPECT_EQ(std::u16string(r.general_sentinelfile), u"x.txt");
     }},
    {"sentinelfile empty empties the field", u"general.ini", ReadGeneralIni, "[general]\r\nsentinelfile=\r\n",
     [](const SettingsRecord& r, const std::u16string&) { EXPECT_EQ(r.general_sentinelfile[0], 0); }},
    // app.ini, docuname.ini, text.ini, paper.ini, orientation.ini
    {"application texts", u"app.ini", ReadAppIni,
     "[application]\r\nname=" + std::string(300, 'n') + "\r\nbatchlogfile=" + std::string(300, 'b') +
         "\r\napptimeoutinterval=-1\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // Each entry is cut to 259 characters before it is split.
       EXPECT_EQ(std::u16string(r.application_name), std::u16string(254, u'n'));
       // "name=" is 5 characters, so 259 - 5 = 254 remain. "batchlogfile=" is 13 characters, so
       // 259 - 13 = 246 remain.
       EXPECT_EQ(std::u16string(r.application_batchlogfile), std::u16string(246, u'b'));
       // The 32-bit timeout keeps -1 as 0xFFFFFFFF.
       EXPECT_EQ(r.application_apptimeoutinterval, 0xFFFFFFFFu);
     }},
    {"unwantedstrings trimmed", u"docuname.ini", ReadDocunameIni,
     "[docuname]\r\nunwantedstrings=  Microsoft Word - ;.doc  \r\nremovepath=0\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // Only the outer blanks go; the blank before the semicolon stays.
       EXPECT_EQ(std::u16string(r.docuname_unwantedstrings), u"Microsoft Word - ;.doc");
       EXPECT_EQ(r.docuname_removepath, 0);
     }},
    {"text file read as is", u"text.ini", ReadTextIni, "[text]\r\nfile=D:\\out\\\r\nencoding=9\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       EXPECT_EQ(std::u16string(r.text_file), u"D:\\out\\") << "the reader does not normalise";
       // An encoding of 9 is stored as written, with no range check in the reader.
       EXPECT_EQ(r.text_encoding, 9);
     }},
    {"paper unit", u"paper.ini", ReadPaperIni, "[x]\r\nunit=1\r\n",
     [](const SettingsRecord& r, const std::u16string&) { EXPECT_EQ(r.paper_unit, 1); }},
    {"orientation", u"orientation.ini", ReadOrientationIni, "[landscape]\r\nautorotate=1\r\nangle=270\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // Orientation keys are read from the [landscape] section.
       EXPECT_EQ(r.landscape_autorotate, 1);
       EXPECT_EQ(r.landscape_angle, 270);
     }},
    // advimage.ini
    {"advimage keys only in their section", u"advimage.ini", ReadAdvimageIni,
     "[scale]\r\nenable=1\r\n[Scale]\r\ntype=2\r\n[other]\r\nenable=1\r\n[rotate]\r\nangle=180\r\n"
     "[flip]\r\ntype=1\r\n[crop]\r\nunit=258\r\ndimx=-4\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // enable is read from [scale]. type under [Scale] does not match the section, so scale_type
       // keeps its default of 1.
       EXPECT_EQ(r.scale_enable, 1);
       EXPECT_EQ(r.scale_type, 1);
       // enable under [other] reaches no section's field, so crop and trim stay disabled.
       EXPECT_EQ(r.crop_enable, 0);
       EXPECT_EQ(r.trim_enable, 0);
       // A rotate angle alone does not switch rotation on.
       EXPECT_EQ(r.rotate_enable, 0);
       EXPECT_EQ(r.rotate_angle, 180);
       EXPECT_EQ(r.flip_type, 1u);
       // 258 keeps its low 8 bits, 2. The signed dimx keeps -4.
       EXPECT_EQ(r.crop_unit, 2);
       EXPECT_EQ(r.crop_dimx, -4);
     }},
    {"decimal comma stops the number, leading blank skipped", u"advimage.ini", ReadAdvimageIni,
     "[scale]\r\nhorizontal=1,5\r\nvertical= 2.5\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // Parsing stops at the comma, so "1,5" is 1.
       EXPECT_EQ(r.scale_horizontal, 1.0f);
       EXPECT_EQ(r.scale_vertical, 2.5f);
     }},
    {"decimals beyond float range and not numbers", u"advimage.ini", ReadAdvimageIni,
     "[scale]\r\nhorizontal=1e300\r\nvertical=-x\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // Held at the largest float, as the key's handler holds it: an
       // infinity would be saved as "inf" and load as 0.
       EXPECT_EQ(r.scale_horizontal, FLT_MAX);
       // "-x" holds no digits and reads as 0.
       EXPECT_EQ(r.scale_vertical, 0.0f);
     }},
    // event.ini and message.ini
    {"event keys in section event", u"event.ini", ReadEventIni,
     "[event]\r\nenable=0\r\nstartdoc=C:\\Tools\\start.exe\r\ncancelprint=x\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       EXPECT_EQ(r.event_enable, 0);
       EXPECT_EQ(std::u16string(r.event_startdoc), u"C:\\Tools\\start.exe");
       EXPECT_EQ(std::u16string(r.event_cancelprint), u"x");
       // A key not in the file leaves its text empty.
       EXPECT_EQ(r.event_enddoc[0], 0);
     }},
    {"event section name is case-sensitive", u"event.ini", ReadEventIni, "[Event]\r\nenable=0\r\nstartdoc=x\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // With the section in another letter case, enable keeps its default of 1 and startdoc stays
       // empty.
       EXPECT_EQ(r.event_enable, 1);
       EXPECT_EQ(r.event_startdoc[0], 0);
     }},
    {"message keys only in section message", u"message.ini", ReadMessageIni,
     "[event]\r\nmsgpost=0\r\n[message]\r\nenable=1\r\nmsgname=QX_DONE\r\napptitle=Fax\r\nmsgtype=2\r\n",
     [](const SettingsRecord& r, const std::u16string&) {
       // msgpost under [event] is not read, so it keeps its default of 1.
       EXPECT_EQ(r.message_msgpost, 1);
       EXPECT_EQ(r.message_enable, 1);
       EXPECT_EQ(r.message_msgtype, 2);
       EXPECT_EQ(std::u16string(r.message_msgname), u"QX_DONE");
       EXPECT_EQ(std::u16string(r.message_apptitle), u"Fax");
     }},
};

TEST_F(SettingsReaders, FileContents) {
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.name);
    // Read writes the case's file over the previous one and starts from a fresh poisoned record,
    // so cases do not leak into each other.
    const SettingsRecord record = Read(c.file, c.reader, Utf16File(c.contents));
    c.check(record, Documents());
  }
}

// Files seeded from an older installation may be ANSI: read the same, with
// bytes above 127 in the system code page, and hashed as signed bytes.
TEST_F(SettingsReaders, AnsiFile) {
  // Raw bytes with no byte-order mark make an ANSI file.
  SettingsRecord record =
      Read(u"save.ini", ReadSaveIni, "[save]\r\nbasefilename=Caf\xE9\r\nfolder=D:\\\xC4rger\r\n");
  // In the emulated machine's code page these bytes read as the accented letters shown.
  EXPECT_EQ(std::u16string(record.save_basefilename), u"Caf\u00e9");
  // The folder still gains its final backslash.
  EXPECT_EQ(std::u16string(record.save_folder), u"D:\\\u00c4rger\\");
}

TEST_F(SettingsReaders, SeedingFromTheDefaultFolder) {
  // Each seed is written in the default folder; the printer folder starts without these files.
  PutFile(DefaultFolder() + u"text.ini", "[text]\r\nencoding=1\r\n");
  PutFile(DefaultFolder() + u"paper.ini", "[paper]\r\nunit=0\r\n");
  PutFile(DefaultFolder() + u"event.ini", "[event]\r\nenable=0\r\n");
  PutFile(DefaultFolder() + u"message.ini", "[message]\r\nenable=1\r\n");
  PutFile(DefaultFolder() + u"watermark.ini", "[watermark]\r\nenable=1\r\n");
  SettingsRecord record = PoisonedRecord();
  ReadTextIni(Path(u"text.ini").c_str(), &record);
  ReadPaperIni(Path(u"paper.ini").c_str(), &record);
  ReadEventIni(Path(u"event.ini").c_str(), &record);
  ReadMessageIni(Path(u"message.ini").c_str(), &record);
  ReadEnableFlag(Path(u"watermark.ini").c_str(), u"watermark", &record.watermark_enable);
  EXPECT_EQ(record.text_encoding, 1) << "text.ini is copied in and read";
  EXPECT_TRUE(FileExists(Path(u"text.ini").c_str()));
  // paper, event and message keep their defaults (2, 1 and 0) although seeds exist, because only
  // text.ini is copied in.
  EXPECT_EQ(record.paper_unit, 2);
  EXPECT_EQ(record.event_enable, 1);
  EXPECT_EQ(record.message_enable, 0);
  // ReadEnableFlag gives 0 when watermark.ini is missing, whatever the default folder holds.
  EXPECT_EQ(record.watermark_enable, 0);
  // Of the seeded names, only text.ini may appear in the printer folder.
  for (const char16_t* file : {u"paper.ini", u"event.ini", u"message.ini", u"watermark.ini"}) {
    EXPECT_FALSE(FileExists(Path(file).c_str())) << emu::ToUtf8(file) << " is never seeded";
  }
}

TEST_F(SettingsReaders, EnableFlags) {
  struct Case {
    const char* name;
    std::string contents;  // empty: no file
    int32_t expected;
  } const cases[] = {
      {"no file", "", 0},
      {"section and key in other letter case", "[Watermark]\r\nEnable=1\r\n", 1},
      {"not a number", "[watermark]\r\nenable=abc\r\n", 0},
      {"other section", "[email]\r\nenable=1\r\n", 0},
      {"negative", "[watermark]\r\nenable=-3\r\n", -3},
  };
  const std::u16string path = Path(u"watermark.ini");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with no file; the "no file" case relies on this.
    plat::DeleteFileW(path.c_str());
    if (!c.contents.empty()) PutFile(path, Utf16File(c.contents));
    // 77 is not a result of any case, so the "no file" result of 0 shows the reader wrote the
    // flag.
    int32_t flag = 77;
    ReadEnableFlag(path.c_str(), u"watermark", &flag);
    EXPECT_EQ(flag, c.expected);
  }
}

// ---- damaged files ------------------------------------------------------------

TEST_F(SettingsReaders, EntriesOutsideSectionsAndWithoutEqualsSignsAreSkipped) {
  // popupdialog comes before any section. "folder" has no equals sign, and "=" has an empty key,
  // so none of the three may count.
  SettingsRecord record = Read(u"save.ini", ReadSaveIni,
                               Utf16File("popupdialog=0\r\n[save]\r\nfolder\r\n=\r\nab=\r\n"
                                         "basefilename=Fax\r\n"));
  EXPECT_EQ(record.save_popupdialog, 2) << "entries before the first section are not listed";
  EXPECT_EQ(std::u16string(record.save_folder), Documents());
  EXPECT_EQ(std::u16string(record.save_basefilename), u"Fax");
}

TEST_F(SettingsReaders, SectionLongerThanItsBufferIsReadAsFarAsItFits) {
  SettingsRecord record =
      Read(u"save.ini", ReadSaveIni,
           Utf16File("[save]\r\nfilexistact=2\r\nbasefilename=" + std::string(10000, 'b') +
                     "\r\npopupdialog=0\r\n"));
  // An entry before the long one is still read.
  EXPECT_EQ(record.save_filexistact, 2);
  // "basefilename=" is 13 characters, hence 246.
  EXPECT_EQ(std::u16string(record.save_basefilename), std::u16string(246, u'b'))
      << "the entry is cut to 259 characters, its value to 259 - 13";
  // popupdialog lies past the 1023-character section text, so it keeps its default of 2.
  EXPECT_EQ(record.save_popupdialog, 2) << "entries past 1023 characters are not seen";
}

TEST_F(SettingsReaders, SectionListLongerThanItsBufferIsReadAsFarAsItFits) {
  std::string contents;
  for (int i = 0; i < 5000; ++i) {
    // Each section sets filenameindex to its own number, so the value read shows the last section
    // reached.
    contents += "[s" + std::to_string(i) + "]\r\nfilenameindex=" + std::to_string(i) + "\r\n";
  }
  contents += "[last]\r\npopupdialog=0\r\n";
  const SettingsRecord record = Read(u"save.ini", ReadSaveIni, Utf16File(contents));
  // Only the names that fit in the section list buffer are read, so the count lands between 50 and
  // 100.
  EXPECT_GT(record.save_filenameindex, 50u);
  EXPECT_LT(record.save_filenameindex, 100u) << "only the sections whose names fit are read";
  // [last] falls past the list, so popupdialog keeps its default.
  EXPECT_EQ(record.save_popupdialog, 2);
}

TEST_F(SettingsReaders, OverlongNamesMatchNothing) {
  const std::string longName(400, 'k');
  // A 400-character key and a 258-character key both pass the 259-character cut once "=" and the
  // value follow, and neither may match a real key.
  SettingsRecord record = Read(u"advimage.ini", ReadAdvimageIni,
                               Utf16File("[scale]\r\n" + longName + "=2\r\n" + std::string(258, 't') +
                                         "=3\r\nenable=1\r\n[" + longName + "]\r\nenable=1\r\n"));
  EXPECT_EQ(record.scale_enable, 1);
  // scale_type keeps its default of 1. enable after the long keys is still read.
  EXPECT_EQ(record.scale_type, 1);
  // The section with a 400-character name matches no section, so trim_enable stays 0.
  EXPECT_EQ(record.trim_enable, 0);
}

// Random bytes, in ANSI files and behind a UTF-16 byte-order mark: every
// reader finishes, and whatever it stores stays inside its buffers.
TEST_F(SettingsReaders, BinaryGarbageLoadsWithoutHarm) {
  // A fixed seed makes every round repeat the same bytes.
  std::mt19937 rng(4242);
  for (int round = 0; round < 24; ++round) {
    // Even rounds are ANSI files; odd rounds start with the FF FE mark of UTF-16LE.
    std::string bytes = round % 2 == 0 ? "" : "\xFF\xFE";
    const size_t size = 1 + rng() % 6000;
    for (size_t i = 0; i < size; ++i) {
      // Mostly structure characters, so that sections and entries appear.
      const char structure[] = "[]=\r\n\0ab";
      // Half the bytes are structure characters and half are any byte value.
      bytes += rng() % 2 == 0 ? structure[rng() % 8] : static_cast<char>(rng() & 0xFF);
    }
    SCOPED_TRACE(round);
    for (const ReaderRow& row : kReaders) {
      PutFile(Path(row.file), bytes);
      SettingsRecord record;
      // Starts from a cleared record, so the length checks measure only what the reader stored.
      ClearSettings(&record);
      row.reader(Path(row.file).c_str(), &record);
      // A stored text must end inside its buffer, leaving room for the terminator.
      EXPECT_LT(TextLength(record.general_stsdialogpos, kStsDialogPosCapacity),
                kStsDialogPosCapacity);
      EXPECT_LT(TextLength(record.tiff_fax_software, kTextCapacity), kTextCapacity);
      // The normalising step runs on whatever the reader stored, so it has to finish as well.
      NormaliseSettings(&record);
    }
    int32_t flag = 0;
    // save.ini still holds this round's bytes from the loop, so the flag reader runs on the same
    // garbage.
    ReadEnableFlag(Path(u"save.ini").c_str(), u"save", &flag);
  }
}

}  // namespace
