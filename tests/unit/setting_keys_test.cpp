// Matching setting keys to table rows: plain keys, second names and numbered
// keys, letter case, and keys that match nothing. Then the real table: its
// rows are unique, and the plain rows convert and store their values in the
// run's settings record (integers, low 8 bits, texts, decimal numbers, file
// codes, recent-values lists) and ask for the save, but for copy.ini. Last, the encodings of the
// sentinel template file.
#include "cfg/setting_keys.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "store/settings_record.h"
#include "test_run.h"
#include "util/text.h"
#include "util/text_encoding.h"

namespace {

// What the last handler call received.
struct Call {
  // The starting values -1 and -2 differ from any row index and from the -1 a handler gets for an
  // unnumbered key. A miss therefore leaves the -1, -2 that the failing cases expect.
  int row = -1;
  int32_t instance = -2;
  std::u16string value;
  int count = 0;
};
// This is shared by every Record instantiation and reset before each dispatch case.
Call g_call;

// What the last dispatch of the real table decided.
KeyOutcome g_outcome;

// There is one handler per row, instantiated with the row's index, so the recorded call shows
// which row was dispatched. It returns an empty KeyOutcome.
template <int Row>
KeyOutcome Record(KeyContext&, int32_t instance, const char16_t* value) {
  g_call.row = Row;
  g_call.instance = instance;
  g_call.value = value;
  ++g_call.count;
  return {};
}

// The last row repeats row 0's key. The "plain key" cases expect row 0, so this duplicate never
// gets a call.
const SettingKey kRows[] = {
    {u"save.folder", u"", Record<0>},
    {u"general.stsdlgtransparency", u"general.opacity", Record<1>},
    {u"watermark.watermark_%d.type", u"", Record<2>},
    {u"save.folder", u"", Record<3>},  // shadowed: the first match wins
};

struct DispatchCase {
  const char* name;
  const char16_t* key;
  bool found;
  int row;
  int32_t instance;
};

// A matched number n arrives as instance n - 1, so "_1" gives 0 and "_10" gives 9. Here 0, 11, a
// leading zero and the literal %d find nothing. Matching ignores letter case but is otherwise
// exact: a shorter key, an inner blank or an appended "=a" fails.
const DispatchCase kDispatchCases[] = {
    {"plain key", u"save.folder", true, 0, -1},
    {"capitals", u"SAVE.FOLDER", true, 0, -1},
    {"second name", u"General.Opacity", true, 1, -1},
    {"first name of a row with a second", u"general.stsdlgtransparency", true, 1, -1},
    {"numbered 1", u"watermark.watermark_1.type", true, 2, 0},
    {"numbered 10", u"WATERMARK.watermark_10.TYPE", true, 2, 9},
    {"numbered 11", u"watermark.watermark_11.type", false, -1, -2},
    {"numbered 0", u"watermark.watermark_0.type", false, -1, -2},
    {"leading zero", u"watermark.watermark_01.type", false, -1, -2},
    {"literal %d", u"watermark.watermark_%d.type", false, -1, -2},
    {"prefix only", u"save.fold", false, -1, -2},
    {"inner blank", u"save. folder", false, -1, -2},
    {"empty key", u"", false, -1, -2},
    {"key with an equals sign", u"save.folder=a", false, -1, -2},
};

TEST(DispatchSetting, Table) {
  for (const DispatchCase& c : kDispatchCases) {
    SCOPED_TRACE(c.name);
    g_call = Call{};
    KeyOutcome outcome;
    // The value is passed to the handler exactly as given, inner blanks included, but it is
    // checked only when a row matched.
    EXPECT_EQ(DispatchSettingIn(TestContext(), kRows, std::size(kRows), c.key, u"v a l", &outcome),
              c.found);
    // A match calls the handler exactly once, and a miss never calls it.
    EXPECT_EQ(g_call.count, c.found ? 1 : 0);
    EXPECT_EQ(g_call.row, c.row);
    EXPECT_EQ(g_call.instance, c.instance);
    if (c.found) {
      EXPECT_EQ(g_call.value, u"v a l");
    }
  }
}

TEST(MatchNumberedKey, OnlyRowsWithANumber) {
  // Without %d in the pattern the result is -1 even when key and pattern are equal, so plain keys
  // are matched some other way. With %d the result is the number minus one, and -1 when the rest
  // differs.
  EXPECT_EQ(MatchNumberedKey(u"save.folder", u"save.folder"), -1);
  EXPECT_EQ(MatchNumberedKey(u"printer_%d.name", u"printer_3.name"), 2);
  EXPECT_EQ(MatchNumberedKey(u"printer_%d.name", u"printer_3.nam"), -1);
  EXPECT_EQ(MatchNumberedKey(u"%d", u"10"), 9);
}

// ---- the real table ----------------------------------------------------------

// A record as a load leaves it for a printer without files, saving to D:\Faxes\.
class SettingRows : public ::testing::Test {
 protected:
  // The record is cleared, then given each group's defaults. The save folder list then gets the
  // single entry D:\Faxes\, which the recent-values steps start from.
  void SetUp() override {
    ClearSettings(&TestRun().settings);
    SetSaveIniDefaults(&TestRun().settings);
    SetImageIniDefaults(&TestRun().settings);
    SetGeneralIniDefaults(&TestRun().settings);
    SetAdvimageIniDefaults(&TestRun().settings);
    SetTextIniDefaults(&TestRun().settings);
    SetSingleRecentValue(TestRun().settings.save_folder, u"D:\\Faxes\\");
    g_outcome = KeyOutcome{};
  }
  // The record is shared through TestRun(), so it is cleared to leave nothing behind for later
  // tests.
  void TearDown() override { ClearSettings(&TestRun().settings); }

  // An ASSERT inside a helper returns only from the helper, so a missing key fails the test but
  // does not stop it. g_outcome collects the save flag for the copy.ini test.
  static void Set(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(DispatchSetting(TestContext(), key, value, &g_outcome)) << "key not found";
  }
};

// Each char16_t is cut down to a char, which is good enough for trace and failure messages only.
std::string Narrow(const char16_t* text) { return std::string(text, text + TextLength(text)); }

// A key cannot be added without the reader that gets, exports and tests it.
TEST_F(SettingRows, EveryRowReadsItsValueBack) {
  size_t count = 0;
  const SettingKey* rows = SettingKeyTable(&count);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_NE(rows[i].reader, nullptr) << Narrow(rows[i].key) << " has no reader";
  }
}

TEST_F(SettingRows, KeysAndSecondNamesAreUniqueWithoutRegardToCase) {
  size_t count = 0;
  const SettingKey* rows = SettingKeyTable(&count);
  ASSERT_GT(count, 0u);
  // An empty alias means a row has no second name, so it is skipped. Because dispatch takes the
  // first match, as kRows shows, a repeated key or alias would silently shadow a later row. So
  // each one is compared, without regard to case, against every earlier row's key and non-empty
  // alias.
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(Narrow(rows[i].key));
    ASSERT_NE(rows[i].handler, nullptr);
    ASSERT_NE(rows[i].alias, nullptr);
    for (size_t j = 0; j < i; ++j) {
      // A second name may repeat its own row's key, never another row's.
      for (const char16_t* mine : {rows[i].key, rows[i].alias}) {
        if (mine[0] == 0) continue;
        EXPECT_NE(plat::lstrcmpiW(mine, rows[j].key), 0) << "shadowed by " << Narrow(rows[j].key);
        if (rows[j].alias[0] != 0) {
          EXPECT_NE(plat::lstrcmpiW(mine, rows[j].alias), 0)
              << "shadowed by " << Narrow(rows[j].key);
        }
      }
    }
  }
}

TEST_F(SettingRows, KeysMatchWithoutRegardToCaseButExactly) {
  // The folder is stored with a final backslash added, and "Image.QFactor" reaches image_qfactor
  // regardless of case.
  Set(u"SAVE.FOLDER", u"E:\\Out");
  EXPECT_TRUE(TextEquals(TestRun().settings.save_folder, u"E:\\Out\\"));
  Set(u"Image.QFactor", u"33");
  EXPECT_EQ(TestRun().settings.image_qfactor, 33);
  // A trailing blank, a missing prefix and an extra letter each find no row, and the value 33
  // stays.
  EXPECT_FALSE(DispatchSetting(TestContext(), u"image.qfactor ", u"1", &g_outcome));
  EXPECT_FALSE(DispatchSetting(TestContext(), u"qfactor", u"1", &g_outcome));
  EXPECT_FALSE(DispatchSetting(TestContext(), u"image.qfactors", u"1", &g_outcome));
  EXPECT_EQ(TestRun().settings.image_qfactor, 33);
}

// Both names of a row, and the bmp., tiff. and jpeg. forms of the image
// keys, set the same field.
TEST_F(SettingRows, SeveralNamesForOneField) {
  struct Case {
    const char16_t* key;
    const char16_t* value;
    int64_t (*field)();
    int64_t expected;
  };
  // Each reader widens its field to int64_t, so one Case type covers fields of different widths.
  // Lambdas without captures convert to the function pointer.
  auto opacity = [] { return int64_t{TestRun().settings.general_opacity}; };
  auto startdoc = [] { return int64_t{TestRun().settings.general_startdocfilename}; };
  auto compression = [] { return int64_t{TestRun().settings.image_compression}; };
  const Case cases[] = {
      {u"general.stsdlgtransparency", u"55", opacity, 55},
      {u"general.opacity", u"66", opacity, 66},
      {u"general.bStartDocFolder", u"3", startdoc, 3},
      {u"general.startdocfilename", u"4", startdoc, 4},
      {u"image.compression", u"1", compression, 1},
      {u"bmp.compression", u"3", compression, 3},
      {u"tiff.compression", u"4", compression, 4},
      {u"jpeg.compression", u"5", compression, 5},
      {u"bmp.imagecolor", u"2", [] { return int64_t{TestRun().settings.image_imagecolor}; }, 2},
      {u"tiff.pagetype", u"1", [] { return int64_t{TestRun().settings.image_pagetype}; }, 1},
      {u"tiff.rowsperstrip", u"2", [] { return int64_t{TestRun().settings.image_rowsperstrip}; },
       2},
      {u"jpeg.qfactor", u"90", [] { return int64_t{TestRun().settings.image_qfactor}; }, 90},
      {u"scaling.type", u"2", [] { return int64_t{TestRun().settings.scale_type}; }, 2},
      {u"app.apptimeoutinterval", u"9",
       [] { return int64_t{TestRun().settings.application_apptimeoutinterval}; }, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.key));
    // Each value differs from the one before it for the same field, so a match shows that this key
    // reached the field.
    Set(c.key, c.value);
    EXPECT_EQ(c.field(), c.expected);
  }
}

// Integers wrap in 32 bits and stop at the first non-digit; 8-bit fields keep
// the low 8 bits; nothing is range-checked here.
TEST_F(SettingRows, IntegerConversions) {
  struct Case {
    const char* name;
    const char16_t* key;
    const char16_t* value;
    int64_t (*field)();
    int64_t expected;
  };
  // Traces: 300 keeps its low 8 bits, 300 - 256 = 44, and -1 gives 255. 4294967297 is 2^32 + 1,
  // which wraps to 1, and -5 read as unsigned 32 bits is 4294967291.
  auto rowsperstrip = [] { return int64_t{TestRun().settings.image_rowsperstrip}; };
  auto threshold = [] { return int64_t{TestRun().settings.image_color2bwthreshold}; };
  auto opacity = [] { return int64_t{TestRun().settings.general_opacity}; };
  auto trimLeft = [] { return int64_t{TestRun().settings.trim_left}; };
  auto index = [] { return int64_t{TestRun().settings.save_filenameindex}; };
  const Case cases[] = {
      {"rowsperstrip 300", u"image.rowsperstrip", u"300", rowsperstrip, 44},
      {"rowsperstrip -1", u"image.rowsperstrip", u"-1", rowsperstrip, 255},
      {"threshold 256", u"image.color2bwthreshold", u"256", threshold, 0},
      {"threshold -1", u"image.color2bwthreshold", u"-1", threshold, 255},
      {"threshold 255", u"image.color2bwthreshold", u"255", threshold, 255},
      {"opacity 300, kept above its range", u"general.opacity", u"300", opacity, 44},
      {"plain integer out of range", u"trim.left", u"-77777", trimLeft, -77777},
      {"wraps in 32 bits", u"trim.left", u"4294967297", trimLeft, 1},
      {"digits up to the first other character", u"trim.left", u"12abc", trimLeft, 12},
      {"no digits", u"trim.left", u"abc", trimLeft, 0},
      {"empty value", u"trim.left", u"", trimLeft, 0},
      {"unsigned field takes the 32 bits", u"save.filenameindex", u"-5", index, 4294967291},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.key, c.value);
    EXPECT_EQ(c.field(), c.expected);
  }
}

// The value given is mapped to another code before it is stored: 5 gives 2, 2 gives 5, 3 gives 3,
// 9 gives 1, and a non-number gives 0. The bmp., tiff. and jpeg. keys use the same mapping.
TEST_F(SettingRows, FileFormatIsStoredAsRecordCode) {
  const struct {
    const char16_t* key;
    const char16_t* value;
    int32_t recordCode;
  } cases[] = {
      {u"image.fileformat", u"5", 2}, {u"bmp.fileformat", u"2", 5},   {u"tiff.fileformat", u"3", 3},
      {u"jpeg.fileformat", u"9", 1},  {u"image.fileformat", u"x", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.key) + "=" + Narrow(c.value));
    Set(c.key, c.value);
    EXPECT_EQ(TestRun().settings.image_fileformat, c.recordCode);
  }
}

// Texts are cut to what the field holds: 259 characters of a standard field,
// the exact fit kept whole.
TEST_F(SettingRows, TextsAreCutToTheField) {
  // 259 characters fill a standard field exactly and are kept whole. 300 are cut to the first 259,
  // an empty value leaves a zero first character, and a semicolon-separated text is stored as
  // given.
  const std::u16string fits(259, u'f');
  const std::u16string longer(300, u'l');
  Set(u"tiff-fax.software", fits.c_str());
  EXPECT_EQ(std::u16string(TestRun().settings.tiff_fax_software), fits);
  Set(u"app.name", longer.c_str());
  EXPECT_EQ(std::u16string(TestRun().settings.application_name), longer.substr(0, 259));
  Set(u"general.sentinelfile", u"");
  EXPECT_EQ(TestRun().settings.general_sentinelfile[0], 0);
  Set(u"docuname.unwantedstrings", u"Draft - ;Copy of ");
  EXPECT_TRUE(TextEquals(TestRun().settings.docuname_unwantedstrings, u"Draft - ;Copy of "));
}

TEST_F(SettingRows, DecimalNumbersUseAFullStopInAnyLocale) {
  // A locale whose decimal separator is a comma, where one is installed; the
  // conversion must not follow it.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "German"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) break;
  }
  // Parsing skips leading blanks, takes an exponent, and stops at the first character it cannot
  // use, so "1,5" gives 1.0. Overflow gives the largest float, not infinity.
  const struct {
    const char16_t* value;
    float expected;
  } cases[] = {
      {u"2.5", 2.5f},
      {u"1,5", 1.0f},
      {u"-0.25e1", -2.5f},
      {u"  .75", 0.75f},
      {u"abc", 0.0f},
      {u"", 0.0f},
      {u"12.25xyz", 12.25f},
      {u"1e39", 3.40282347e38f},  // beyond the float range: the largest float
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.value));
    Set(u"scaling.horizontal", c.value);
    EXPECT_EQ(TestRun().settings.scale_horizontal, c.expected);
  }
  Set(u"scaling.vertical", u"0.125");
  EXPECT_EQ(TestRun().settings.scale_vertical, 0.125f);
  std::setlocale(LC_ALL, saved.c_str());
}

// The list's entries one by one.
std::u16string Entries(const char16_t* list) {
  // A list is a run of zero-terminated entries ended by an empty one. Each entry is followed by
  // '|', so "A\0B\0\0" gives "A|B|".
  std::u16string out;
  for (const char16_t* p = list; *p != 0; p += TextLength(p) + 1) {
    out += p;
    out += u'|';
  }
  return out;
}

TEST_F(SettingRows, RecentValues) {
  const struct {
    const char* name;
    const char16_t* value;
    const char16_t* entries;
  } steps[] = {
      // A folder goes in with a final backslash, as the load reads it.
      {"new value goes in front", u"E:\\Out", u"E:\\Out\\|D:\\Faxes\\|"},
      {"empty value changes nothing", u"", u"E:\\Out\\|D:\\Faxes\\|"},
      {"the current value apart from case changes nothing", u"e:\\OUT", u"E:\\Out\\|D:\\Faxes\\|"},
      // An older entry equal apart from case moves to the front in the new
      // spelling, and is not repeated.
      {"an older entry moves to the front", u"d:\\faxes\\", u"d:\\faxes\\|E:\\Out\\|"},
      {"without the final backslash it is the same", u"D:\\Faxes", u"d:\\faxes\\|E:\\Out\\|"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    Set(u"save.folder", step.value);
    EXPECT_EQ(Entries(TestRun().settings.save_folder), std::u16string(step.entries));
  }
  // The second entry, [%DocName], was already in the list from the defaults set in SetUp.
  Set(u"save.basefilename", u"Fax [%Page]");
  EXPECT_EQ(Entries(TestRun().settings.save_basefilename), u"Fax [%Page]|[%DocName]|");
  // A value of the list's whole capacity replaces every entry.
  const std::u16string longest(259, u'x');
  // A value that fills the list's whole capacity leaves no room for older entries.
  Set(u"save.folder", longest.c_str());
  EXPECT_EQ(Entries(TestRun().settings.save_folder), longest + u"|");
}

TEST_F(SettingRows, OnlyCopyIniClearsTheSaveFlag) {
  // An ordinary key asks for the save.
  Set(u"trim.enable", u"1");
  EXPECT_TRUE(g_outcome.save);
  Set(u"copy.ini", u"anything");
  EXPECT_FALSE(g_outcome.save);
  // The record is copied before the call, and the flag is forced back to true. That shows copy.ini
  // clears the flag itself, whatever its letter case or value, and changes no setting.
  const SettingsRecord before = TestRun().settings;
  g_outcome.save = true;
  Set(u"COPY.INI", u"");
  EXPECT_FALSE(g_outcome.save);
  EXPECT_TRUE(SettingsEqual(before, TestRun().settings));
}

// ---- the sentinel template's encodings -------------------------------------

TEST(TextFileEncoding, MarkDecidesTheEncoding) {
  // The encoding is decided from the first count bytes only. EF BB BF means UTF-8, FF FE means
  // UTF-16LE and FE FF means UTF-16BE. A mark cut short, or no mark at all, means ANSI.
  const struct {
    const char* name;
    const char* bytes;
    uint32_t count;
    TextEncoding expected;
  } cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBFx", 4, TextEncoding::kUtf8},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", 3, TextEncoding::kUtf8},
      {"UTF-8 mark cut short", "\xEF\xBB", 2, TextEncoding::kAnsi},
      {"UTF-16LE mark", "\xFF\xFE", 2, TextEncoding::kUtf16Le},
      {"UTF-16BE mark", "\xFE\xFFq", 3, TextEncoding::kUtf16Be},
      {"one byte of a mark", "\xFF", 1, TextEncoding::kAnsi},
      {"plain text", "abc", 3, TextEncoding::kAnsi},
      {"nothing", "", 0, TextEncoding::kAnsi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodingFromMark(reinterpret_cast<const unsigned char*>(c.bytes), c.count),
              c.expected);
  }
}

// A refusal from EncodeTextFile shows up as "<failed>". capacity can limit the room below the
// 1024-byte buffer, and length is the number of bytes written.
std::string Encoded(TextEncoding encoding, const char16_t* text, uint32_t capacity = 1024) {
  unsigned char out[1024] = {};
  uint32_t length = 0;
  if (!EncodeTextFile(encoding, text, out, capacity, &length)) return "<failed>";
  return std::string(reinterpret_cast<const char*>(out), length);
}

TEST(TextFileEncoding, MarkThenTextWithoutTerminator) {
  const char16_t* text = u"Gr\u00FC\u00DFe \u20AC";
  // ANSI gives one byte for each character here, with no mark. UTF-8 starts with its three-byte
  // mark, then uses two bytes each for ü and ß and three for the euro sign. The UTF-16 forms give
  // their two-byte mark, then each unit in that byte order.
  EXPECT_EQ(Encoded(TextEncoding::kAnsi, text),
            "Gr\xFC\xDF"
            "e \x80");
  EXPECT_EQ(Encoded(TextEncoding::kUtf8, text),
            "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC");
  EXPECT_EQ(Encoded(TextEncoding::kUtf16Le, u"A\u20AC"), std::string("\xFF\xFE"
                                                                     "A\0\xAC\x20",
                                                                     6));
  EXPECT_EQ(Encoded(TextEncoding::kUtf16Be, u"A\u20AC"), std::string("\xFE\xFF\0A\x20\xAC", 6));
  // An empty text is the mark alone.
  EXPECT_EQ(Encoded(TextEncoding::kAnsi, u""), "");
  EXPECT_EQ(Encoded(TextEncoding::kUtf16Be, u""), "\xFE\xFF");
}

TEST(TextFileEncoding, TooSmallAnOutputFails) {
  // UTF-16LE "ab" needs 2 + 4 = 6 bytes and UTF-8 needs 3 + 2 = 5, so one byte less fails
  // entirely. An empty UTF-8 text still needs 3 bytes for the mark.
  EXPECT_EQ(Encoded(TextEncoding::kUtf16Le, u"ab", 6), std::string("\xFF\xFE"
                                                                   "a\0b\0",
                                                                   6));
  EXPECT_EQ(Encoded(TextEncoding::kUtf16Le, u"ab", 5), "<failed>");
  EXPECT_EQ(Encoded(TextEncoding::kUtf8, u"ab", 5),
            "\xEF\xBB\xBF"
            "ab");
  EXPECT_EQ(Encoded(TextEncoding::kUtf8, u"ab", 4), "<failed>");
  EXPECT_EQ(Encoded(TextEncoding::kUtf8, u"", 2), "<failed>");
  // The longest value in the worst encoding fits the handler's buffer.
  const std::u16string longest(259, u'\u20AC');
  // 259 euro signs take three bytes each in UTF-8, so 3 + 777 = 780 bytes, which is within the
  // 1024-byte buffer.
  EXPECT_EQ(Encoded(TextEncoding::kUtf8, longest.c_str()).size(), 3u + 3 * 259);
}

}  // namespace
