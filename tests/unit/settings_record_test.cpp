// The settings record: normalisation rule by rule and in combination (each
// case compares the whole record, so a rule that touches a field it should
// not is caught too), idempotence, equality, the fileformat code table, and
// the key hash and entry split the readers rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>

#include "store/settings_record.h"
#include "store/settings_scan.h"

namespace {

// Defaults of every file, with a fixed documents folder so that the record
// does not depend on the machine.
SettingsRecord DefaultRecord() {
  SettingsRecord record;
  // The defaults setters run on a cleared record, and every test below compares whole records, so
  // each field needs a fixed value before they start.
  ClearSettings(&record);
  SetSaveIniDefaults(&record);
  SetImageIniDefaults(&record);
  SetOrientationIniDefaults(&record);
  SetGeneralIniDefaults(&record);
  SetAppIniDefaults(&record);
  SetDocunameIniDefaults(&record);
  SetTextIniDefaults(&record);
  SetAdvimageIniDefaults(&record);
  SetPaperIniDefaults(&record);
  SetEventIniDefaults(&record);
  SetMessageIniDefaults(&record);
  // Runs last so no setter overwrites it; SetSingleRecentValue stores the folder as a recent list
  // with one entry, and the save.folder comparisons below start from that list.
  SetSingleRecentValue(record.save_folder, u"C:\\Docs\\");
  return record;
}

// Writes count copies of c and then a terminator at text[count], so the buffer must hold count + 1
// units; for example, Fill(text_file, u'f', 259) writes through index 259. Counts above a field's
// 255-character limit give the over-long inputs that the cases expect to be cut.
void Fill(char16_t* text, char16_t c, size_t count) {
  for (size_t i = 0; i < count; ++i) text[i] = c;
  text[count] = 0;
}

std::u16string Repeat(char16_t c, size_t count) { return std::u16string(count, c); }

// Compares equal to 0.0f under == but has the sign bit set; SettingsEqual tells the two apart, so
// the scale cases can check that -0.0 is replaced.
float NegativeZero() { return -0.0f; }

TEST(SettingsRecord, DefaultsAreAlreadyNormal) {
  SettingsRecord record = DefaultRecord();
  const SettingsRecord before = record;
  // The defaults must already satisfy every rule; a default outside a rule's range would be
  // changed here, and FirstDifferentField would name it.
  NormaliseSettings(&record);
  EXPECT_TRUE(SettingsEqual(record, before)) << FirstDifferentField(record, before);
  // Spot checks that the defaults setters actually ran and set these two fields.
  EXPECT_EQ(std::u16string(record.save_basefilename), u"[%DocName]");
  EXPECT_EQ(record.general_hideui, 240u);
}

// One table row: arrange sets inputs over the defaults, and expect edits a copy of those inputs
// into the full record that normalisation must yield. An empty expect therefore asserts that the
// inputs are already normal.
struct NormaliseCase {
  const char* name;
  void (*arrange)(SettingsRecord*);  // the values before normalisation
  void (*expect)(SettingsRecord*);   // applied on top of them: the values after
};

// Each case starts from the defaults; fields that expect does not change
// must come out as arrange left them.
const NormaliseCase kNormaliseCases[] = {
    // Dialogs.
    {"opacity 300 read as 44 stays", [](SettingsRecord* r) { r->general_opacity = static_cast<uint8_t>(300); },
     [](SettingsRecord* r) { r->general_opacity = 44; }},
    {"opacity 10 rises to 30", [](SettingsRecord* r) { r->general_opacity = 10; },
     [](SettingsRecord* r) { r->general_opacity = 30; }},
    {"opacity -1 read as 255 falls to 100", [](SettingsRecord* r) { r->general_opacity = static_cast<uint8_t>(-1); },
     [](SettingsRecord* r) { r->general_opacity = 100; }},
    {"opacity 30 stays", [](SettingsRecord* r) { r->general_opacity = 30; }, [](SettingsRecord*) {}},
    {"opacity 100 stays", [](SettingsRecord* r) { r->general_opacity = 100; }, [](SettingsRecord*) {}},
    {"startdlgindex 4", [](SettingsRecord* r) { r->general_startdlgindex = 4; },
     [](SettingsRecord* r) { r->general_startdlgindex = 3; }},
    {"popupdialog 3", [](SettingsRecord* r) { r->save_popupdialog = 3; },
     [](SettingsRecord* r) { r->save_popupdialog = 1; }},
    {"popupdialog -1", [](SettingsRecord* r) { r->save_popupdialog = -1; },
     [](SettingsRecord* r) { r->save_popupdialog = 1; }},
    {"popupdialog 0 stays", [](SettingsRecord* r) { r->save_popupdialog = 0; }, [](SettingsRecord*) {}},
    {"startsubdlgindex 8", [](SettingsRecord* r) { r->general_startsubdlgindex = 8; },
     [](SettingsRecord* r) { r->general_startsubdlgindex = 7; }},
    {"startsubdlgindex -1 counts as large", [](SettingsRecord* r) { r->general_startsubdlgindex = -1; },
     [](SettingsRecord* r) { r->general_startsubdlgindex = 7; }},
    // Plain image ranges.
    {"pagetype 3", [](SettingsRecord* r) { r->image_pagetype = 3; }, [](SettingsRecord* r) { r->image_pagetype = 0; }},
    {"compression 7 is not RLE8", [](SettingsRecord* r) { r->image_compression = 7; },
     [](SettingsRecord* r) { r->image_compression = 0; }},
    {"rowsperstrip 3", [](SettingsRecord* r) { r->image_rowsperstrip = 3; },
     [](SettingsRecord* r) { r->image_rowsperstrip = 0; }},
    {"qfactor 101", [](SettingsRecord* r) { r->image_qfactor = 101; }, [](SettingsRecord* r) { r->image_qfactor = 100; }},
    {"qfactor 0 stays", [](SettingsRecord* r) { r->image_qfactor = 0; }, [](SettingsRecord*) {}},
    {"fileformat 7", [](SettingsRecord* r) { r->image_fileformat = 7; }, [](SettingsRecord* r) { r->image_fileformat = 1; }},
    {"fileformat -1", [](SettingsRecord* r) { r->image_fileformat = -1; }, [](SettingsRecord* r) { r->image_fileformat = 1; }},
    {"imagecolor -1 caps at 3, then compression 2 suits no true colour",
     [](SettingsRecord* r) { r->image_imagecolor = 0xFFFFFFFFu; },
     [](SettingsRecord* r) { r->image_imagecolor = 3; r->image_compression = 3; }},
    // Format and colour.
    {"record code 5 (file code 2) with mono gets true colour",
     [](SettingsRecord* r) { r->image_fileformat = 5; r->image_imagecolor = 0; },
     [](SettingsRecord* r) { r->image_imagecolor = 3; }},
    {"record code 6 with 256 colours gets true colour",
     [](SettingsRecord* r) { r->image_fileformat = 6; r->image_imagecolor = 1; },
     [](SettingsRecord* r) { r->image_imagecolor = 3; }},
    {"record code 5 with grey stays",
     [](SettingsRecord* r) { r->image_fileformat = 5; r->image_imagecolor = 2; }, [](SettingsRecord*) {}},
    {"record code 2 (file code 5) with true colour gets grey",
     [](SettingsRecord* r) { r->image_fileformat = 2; r->image_imagecolor = 3; },
     [](SettingsRecord* r) { r->image_imagecolor = 2; }},
    // Compression by format and colour.
    {"code 1 mono RLE8", [](SettingsRecord* r) { r->image_fileformat = 1; r->image_imagecolor = 0; r->image_compression = 20; },
     [](SettingsRecord* r) { r->image_compression = 2; }},
    {"code 1 mono JPEG", [](SettingsRecord* r) { r->image_fileformat = 1; r->image_imagecolor = 0; r->image_compression = 5; },
     [](SettingsRecord* r) { r->image_compression = 2; }},
    {"code 1 mono PackBits stays",
     [](SettingsRecord* r) { r->image_fileformat = 1; r->image_imagecolor = 0; r->image_compression = 3; }, [](SettingsRecord*) {}},
    {"code 1 grey G3", [](SettingsRecord* r) { r->image_fileformat = 1; r->image_imagecolor = 2; r->image_compression = 1; },
     [](SettingsRecord* r) { r->image_compression = 3; }},
    {"code 1 256 colours RLE8", [](SettingsRecord* r) { r->image_fileformat = 1; r->image_imagecolor = 1; r->image_compression = 20; },
     [](SettingsRecord* r) { r->image_compression = 3; }},
    {"code 1 grey LZW stays",
     [](SettingsRecord* r) { r->image_fileformat = 1; r->image_imagecolor = 2; r->image_compression = 6; }, [](SettingsRecord*) {}},
    {"code 1 true colour JPEG stays",
     [](SettingsRecord* r) { r->image_fileformat = 1; r->image_imagecolor = 3; r->image_compression = 5; }, [](SettingsRecord*) {}},
    {"code 1 true colour G4", [](SettingsRecord* r) { r->image_fileformat = 1; r->image_imagecolor = 3; r->image_compression = 2; },
     [](SettingsRecord* r) { r->image_compression = 3; }},
    {"code 0 grey PackBits", [](SettingsRecord* r) { r->image_fileformat = 0; r->image_imagecolor = 2; r->image_compression = 3; },
     [](SettingsRecord* r) { r->image_compression = 20; }},
    {"code 0 grey none stays",
     [](SettingsRecord* r) { r->image_fileformat = 0; r->image_imagecolor = 2; r->image_compression = 0; }, [](SettingsRecord*) {}},
    {"code 0 mono PackBits stays",
     [](SettingsRecord* r) { r->image_fileformat = 0; r->image_imagecolor = 0; r->image_compression = 3; }, [](SettingsRecord*) {}},
    {"code 0 true colour LZW stays",
     [](SettingsRecord* r) { r->image_fileformat = 0; r->image_imagecolor = 3; r->image_compression = 6; }, [](SettingsRecord*) {}},
    {"code 3 grey RLE8 stays",
     [](SettingsRecord* r) { r->image_fileformat = 3; r->image_imagecolor = 2; r->image_compression = 20; }, [](SettingsRecord*) {}},
    // Save.
    {"filenameindex -5 caps", [](SettingsRecord* r) { r->save_filenameindex = static_cast<uint32_t>(-5); },
     [](SettingsRecord* r) { r->save_filenameindex = 0xFFFFFFF0u; }},
    {"filenameindex at the cap stays", [](SettingsRecord* r) { r->save_filenameindex = 0xFFFFFFF0u; }, [](SettingsRecord*) {}},
    {"filexistact 3", [](SettingsRecord* r) { r->save_filexistact = 3; }, [](SettingsRecord* r) { r->save_filexistact = 0; }},
    // Scale.
    {"scale type 1 small and large",
     [](SettingsRecord* r) { r->scale_type = 1; r->scale_horizontal = 0.5f; r->scale_vertical = 7.0f; },
     [](SettingsRecord* r) { r->scale_horizontal = 1.0f; r->scale_vertical = 3.0f; }},
    {"scale type 2 keeps both",
     [](SettingsRecord* r) { r->scale_type = 2; r->scale_horizontal = 0.5f; r->scale_vertical = 7.0f; }, [](SettingsRecord*) {}},
    {"scale type 1 -0.0 and infinity",
     [](SettingsRecord* r) { r->scale_type = 1; r->scale_horizontal = NegativeZero(); r->scale_vertical = INFINITY; },
     [](SettingsRecord* r) { r->scale_horizontal = 1.0f; r->scale_vertical = 3.0f; }},
    {"scale type 1 not a number becomes 1.0",
     [](SettingsRecord* r) { r->scale_type = 1; r->scale_horizontal = NAN; r->scale_vertical = 2.5f; },
     [](SettingsRecord* r) { r->scale_horizontal = 1.0f; }},
    // Application.
    {"application texts cut to 255",
     [](SettingsRecord* r) { Fill(r->application_name, u'n', 259); Fill(r->application_parameters, u'p', 256); },
     [](SettingsRecord* r) { r->application_name[255] = 0; r->application_parameters[255] = 0; }},
    {"apptimeoutinterval -1", [](SettingsRecord* r) { r->application_apptimeoutinterval = 0xFFFFFFFFu; },
     [](SettingsRecord* r) { r->application_apptimeoutinterval = 3600; }},
    {"apptimeoutinterval 3600 stays", [](SettingsRecord* r) { r->application_apptimeoutinterval = 3600; }, [](SettingsRecord*) {}},
    // Text output.
    {"text.file naming a folder gets document",
     [](SettingsRecord* r) { std::memcpy(r->text_file, u"D:\\out\\", 8 * sizeof(char16_t)); },
     [](SettingsRecord* r) { std::memcpy(r->text_file, u"D:\\out\\document", 16 * sizeof(char16_t)); }},
    {"text.file with a leading blank stays",
     [](SettingsRecord* r) { std::memcpy(r->text_file, u" D:\\out\\", 9 * sizeof(char16_t)); }, [](SettingsRecord*) {}},
    {"text.file without final backslash stays",
     [](SettingsRecord* r) { std::memcpy(r->text_file, u"D:\\out", 7 * sizeof(char16_t)); }, [](SettingsRecord*) {}},
    {"text.file of 259 characters cut to 255",
     [](SettingsRecord* r) { Fill(r->text_file, u'f', 259); }, [](SettingsRecord* r) { r->text_file[255] = 0; }},
    {"text.file folder near the limit: document cut to fit 255",
     [](SettingsRecord* r) { Fill(r->text_file, u'f', 250); r->text_file[249] = u'\\'; },
     [](SettingsRecord* r) { std::memcpy(r->text_file + 250, u"docum", 6 * sizeof(char16_t)); }},
    {"text.file of 259 ending in a backslash: cut first, then no backslash left",
     [](SettingsRecord* r) { Fill(r->text_file, u'f', 259); r->text_file[258] = u'\\'; },
     [](SettingsRecord* r) { r->text_file[255] = 0; }},
    {"text.encoding 4", [](SettingsRecord* r) { r->text_encoding = 4; }, [](SettingsRecord* r) { r->text_encoding = 3; }},
    {"text.linebreaks 3", [](SettingsRecord* r) { r->text_linebreaks = 3; }, [](SettingsRecord* r) { r->text_linebreaks = 0; }},
    {"paper.unit 3", [](SettingsRecord* r) { r->paper_unit = 3; }, [](SettingsRecord* r) { r->paper_unit = 2; }},
    // Fax.
    {"faxdpi 2", [](SettingsRecord* r) { r->tiff_fax_faxdpi = 2; }, [](SettingsRecord* r) { r->tiff_fax_faxdpi = 0; }},
    {"fillorder 0", [](SettingsRecord* r) { r->tiff_fax_fillorder = 0; }, [](SettingsRecord* r) { r->tiff_fax_fillorder = 2; }},
    {"fillorder 1 stays", [](SettingsRecord* r) { r->tiff_fax_fillorder = 1; }, [](SettingsRecord*) {}},
    {"faxmode 7", [](SettingsRecord* r) { r->tiff_fax_faxmode = 7; }, [](SettingsRecord* r) { r->tiff_fax_faxmode = 1; }},
    {"jpgsubsampling 3", [](SettingsRecord* r) { r->image_jpgsubsampling = 3; },
     [](SettingsRecord* r) { r->image_jpgsubsampling = 1; }},
    {"jpgsubsampling 2 stays", [](SettingsRecord* r) { r->image_jpgsubsampling = 2; }, [](SettingsRecord*) {}},
    // Transformations.
    {"rotate 45", [](SettingsRecord* r) { r->rotate_angle = 45; }, [](SettingsRecord* r) { r->rotate_angle = 0; }},
    {"rotate 360", [](SettingsRecord* r) { r->rotate_angle = 360; }, [](SettingsRecord* r) { r->rotate_angle = 0; }},
    {"rotate 180 stays", [](SettingsRecord* r) { r->rotate_angle = 180; }, [](SettingsRecord*) {}},
    {"flip 2", [](SettingsRecord* r) { r->flip_type = 2; }, [](SettingsRecord* r) { r->flip_type = 1; }},
    {"flip -1", [](SettingsRecord* r) { r->flip_type = 0xFFFFFFFFu; }, [](SettingsRecord* r) { r->flip_type = 1; }},
    // Texts that fill their buffer without a terminator are ended in it.
    {"unterminated unwantedstrings",
     [](SettingsRecord* r) { for (char16_t& c : r->docuname_unwantedstrings) c = u'u'; },
     [](SettingsRecord* r) { r->docuname_unwantedstrings[259] = 0; }},
    {"unterminated current save.folder is cut, not lost",
     [](SettingsRecord* r) { for (char16_t& c : r->save_folder) c = u'f'; },
     [](SettingsRecord* r) { r->save_folder[258] = 0; r->save_folder[259] = 0; }},
    {"older recent value without room for the list's end is dropped whole",
     [](SettingsRecord* r) {
       // 'first' fills indices 0 to 4, with its terminator at 5. Filling from 6 to the last slot
       // makes a second entry that runs to the buffer's end, leaving no room for the empty entry
       // that closes the list, so that entry is dropped and 'first' is kept alone.
       SetSingleRecentValue(r->save_basefilename, u"first");
       for (size_t i = 6; i < kRecentListCapacity; ++i) r->save_basefilename[i] = u's';
     },
     [](SettingsRecord* r) { SetSingleRecentValue(r->save_basefilename, u"first"); }},
};

TEST(NormaliseSettings, CasesFromDefaults) {
  for (const NormaliseCase& c : kNormaliseCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh default record, so no arrange step leaks into the next case.
    SettingsRecord record = DefaultRecord();
    c.arrange(&record);
    // expected copies the arranged record, not the defaults. A case such as 'popupdialog 0 stays'
    // has an empty expect, so normalisation must leave every field as arrange left it, and a rule
    // that touched a neighbouring field would be caught here.
    SettingsRecord expected = record;
    c.expect(&expected);
    NormaliseSettings(&record);
    // Returns nullptr when the records match; otherwise it returns the dotted name of the first
    // field that differs, which the failure message prints.
    const char* differs = FirstDifferentField(record, expected);
    EXPECT_EQ(differs, nullptr) << "field " << differs;
    // A second pass changes nothing.
    const SettingsRecord once = record;
    // A second pass must find nothing left to change, so each rule's output has to be a value that
    // every rule accepts.
    NormaliseSettings(&record);
    EXPECT_TRUE(SettingsEqual(record, once));
  }
}

// Random records drawn from values around every bound: normalising twice
// gives what normalising once gave.
TEST(NormaliseSettings, IsIdempotentOnRandomRecords) {
  // These values sit on or beside the bounds the table cases use: 29/30 and 100/101 for opacity,
  // 3600/3601 for the timeout, 0xFFFFFFF0/0xFFFFFFF1 for the filename index cap, 19/20/21 around
  // compression code 20, and 90/180/270/360 for rotation.
  const int64_t edges[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 19, 20, 21, 29, 30, 90, 100, 101, 180,
                           255, 256, 270, 300, 360, 3600, 3601, 0xFFFFFFF0, 0xFFFFFFF1};
  const float scales[] = {0.0f, -0.0f, 0.5f, 1.0f, 2.5f, 3.0f, 7.0f, -2.0f, INFINITY};
  // A fixed seed draws the same 500 records on every run, so the round number in a failure message
  // points to a record that can be rebuilt.
  std::mt19937 rng(20261212);
  auto pick = [&]() { return edges[rng() % std::size(edges)]; };
  for (int round = 0; round < 500; ++round) {
    SettingsRecord record = DefaultRecord();
    // The casts wrap as the case names describe: into a uint8_t field, 300 lands as 44, 256 as 0
    // and -1 as 255; into a uint32_t field, -1 becomes 0xFFFFFFFF.
    record.general_opacity = static_cast<uint8_t>(pick());
    record.general_startdlgindex = static_cast<uint8_t>(pick());
    record.save_popupdialog = static_cast<int32_t>(pick());
    record.image_pagetype = static_cast<uint8_t>(pick());
    record.image_compression = static_cast<uint8_t>(pick());
    record.image_rowsperstrip = static_cast<uint8_t>(pick());
    record.image_qfactor = static_cast<uint8_t>(pick());
    record.image_fileformat = static_cast<int32_t>(pick());
    record.image_imagecolor = static_cast<uint32_t>(pick());
    record.save_filenameindex = static_cast<uint32_t>(pick());
    record.general_startsubdlgindex = static_cast<int32_t>(pick());
    // scale_type is drawn from 0 to 2, so the clamping type 1 and the other types all see the same
    // odd scales.
    record.scale_type = static_cast<int32_t>(rng() % 3);
    record.scale_horizontal = scales[rng() % std::size(scales)];
    record.scale_vertical = scales[rng() % std::size(scales)];
    record.rotate_angle = static_cast<int32_t>(pick());
    record.flip_type = static_cast<uint32_t>(pick());
    record.image_jpgsubsampling = static_cast<int32_t>(pick());
    record.application_apptimeoutinterval = static_cast<uint32_t>(pick());
    // Lengths from 0 to kTextCapacity - 1 cover both the cut to 255 characters and the rule that
    // turns a folder into a 'document' path. The final backslash below triggers that rule on about
    // half the rounds.
    const size_t length = static_cast<size_t>(rng() % kTextCapacity);
    Fill(record.text_file, u'x', length);
    if (length > 0 && rng() % 2 == 0) record.text_file[length - 1] = u'\\';
    NormaliseSettings(&record);
    const SettingsRecord once = record;
    NormaliseSettings(&record);
    // ASSERT ends the test at the first failing round, so one bad rule does not flood the output
    // with up to 500 failures.
    ASSERT_TRUE(SettingsEqual(record, once))
        << "round " << round << " field " << FirstDifferentField(record, once);
  }
}

TEST(SettingsEqual, FloatsCompareByBitPattern) {
  SettingsRecord a = DefaultRecord();
  SettingsRecord b = a;
  a.scale_horizontal = 0.0f;
  b.scale_horizontal = NegativeZero();
  // 0.0f == -0.0f holds, yet the records differ: the comparison goes by bit pattern, and the sign
  // bit alone separates the two values.
  EXPECT_FALSE(SettingsEqual(a, b));
  EXPECT_STREQ(FirstDifferentField(a, b), "scale.horizontal");
  // Under ==, a NaN never equals itself, so a record holding one would never match even its own
  // copy, and the idempotence checks could never pass.
  a.scale_horizontal = b.scale_horizontal = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(SettingsEqual(a, b)) << "the same NaN bits are equal";
}

TEST(SettingsEqual, TextsCompareUpToTheirTerminator) {
  SettingsRecord a = DefaultRecord();
  SettingsRecord b = a;
  // Both texts start as 19 'x's; ending them at index 3 leaves 'xxx', with stale characters after
  // the terminator.
  Fill(a.general_stsdialogpos, u'x', 19);
  Fill(b.general_stsdialogpos, u'x', 19);
  a.general_stsdialogpos[3] = 0;
  b.general_stsdialogpos[3] = 0;
  b.general_stsdialogpos[5] = u'y';  // after the terminator
  EXPECT_TRUE(SettingsEqual(a, b));
  // Index 2 lies inside 'xxx', so this difference counts.
  b.general_stsdialogpos[2] = u'y';
  EXPECT_STREQ(FirstDifferentField(a, b), "general.stsdialogpos");
  // Unterminated texts of equal contents compare within their buffer.
  for (char16_t& c : a.event_startdoc) c = u'e';
  for (char16_t& c : b.event_startdoc) c = u'e';
  // Restoring index 2 leaves event_startdoc as the only field under test. Neither copy has a
  // terminator, so the comparison must stop at the buffer's end.
  b.general_stsdialogpos[2] = u'x';
  EXPECT_TRUE(SettingsEqual(a, b));
}

// Lays out a recent-values list: the entries, then zeros.
void SetList(char16_t* list, std::initializer_list<std::u16string> entries) {
  // Zeroing the whole buffer first supplies every terminator and clears whatever a longer earlier
  // list left behind.
  std::memset(list, 0, kRecentListCapacity * sizeof(char16_t));
  size_t at = 0;
  // Each entry is copied, and then at skips one slot, which stays zero as the entry's terminator;
  // the zeros after the last entry form the empty entry that ends the list. For the two folders
  // used below, 8 characters go to 0–7 and 7 to 9–15, and indices 16 and 17 end the entry and the
  // list. The entries must leave at least one zero slot before kRecentListCapacity.
  for (const std::u16string& entry : entries) {
    std::memcpy(list + at, entry.c_str(), entry.size() * sizeof(char16_t));
    at += entry.size() + 1;
  }
}

TEST(SettingsEqual, RecentListsCompareByAllEntries) {
  SettingsRecord a = DefaultRecord();
  SettingsRecord b = a;
  SetList(a.save_folder, {u"C:\\Docs\\", u"D:\\Old\\"});
  SetList(b.save_folder, {u"C:\\Docs\\"});
  // b lacks the second entry, so the comparison has to read past the first entry's terminator into
  // the rest of the list.
  EXPECT_STREQ(FirstDifferentField(a, b), "save.folder") << "an extra older entry";
  SetList(b.save_folder, {u"C:\\Docs\\", u"D:\\old\\"});
  EXPECT_STREQ(FirstDifferentField(a, b), "save.folder") << "older entries differ in case";
  SetList(b.save_folder, {u"C:\\Docs\\", u"D:\\Old\\"});
  EXPECT_TRUE(SettingsEqual(a, b));
  // The list ended at index 17, so the last slot lies beyond it and must be ignored.
  b.save_folder[kRecentListCapacity - 1] = u'z';
  EXPECT_TRUE(SettingsEqual(a, b)) << "what lies after the list's end does not count";
  // Neither basefilename list contains any zero, just like the unterminated texts above.
  for (char16_t& c : a.save_basefilename) c = u'u';
  for (char16_t& c : b.save_basefilename) c = u'u';
  EXPECT_TRUE(SettingsEqual(a, b)) << "unended lists compare within their buffer";
}

TEST(SettingsEqual, EveryKindOfFieldIsCompared) {
  const SettingsRecord base = DefaultRecord();
  struct Change {
    const char* field;
    void (*change)(SettingsRecord*);
  };
  // These are a spread of fields, among them a recent list, a float, plain texts and narrow
  // integers. Each change must be reported under its own name, so a field the comparison skipped
  // would yield nullptr instead.
  const Change changes[] = {
      {"save.popupdialog", [](SettingsRecord* r) { r->save_popupdialog = 0; }},
      {"general.opacity", [](SettingsRecord* r) { r->general_opacity = 41; }},
      {"image.qfactor", [](SettingsRecord* r) { r->image_qfactor = 76; }},
      {"save.basefilename", [](SettingsRecord* r) { SetSingleRecentValue(r->save_basefilename, u"x"); }},
      {"scale.vertical", [](SettingsRecord* r) { r->scale_vertical = 2.0f; }},
      {"crop.unit", [](SettingsRecord* r) { r->crop_unit = 1; }},
      {"general.stsdialogpos", [](SettingsRecord* r) { r->general_stsdialogpos[0] = u'1'; r->general_stsdialogpos[1] = 0; }},
      {"event.cancelprint", [](SettingsRecord* r) { r->event_cancelprint[0] = u'c'; r->event_cancelprint[1] = 0; }},
      {"general.hideui", [](SettingsRecord* r) { r->general_hideui = 16; }},
      {"tiff-fax.lineheight", [](SettingsRecord* r) { r->tiff_fax_lineheight = 2201; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.field);
    SettingsRecord changed = base;
    c.change(&changed);
    // Names use dots and hyphens where members use underscores; for example, tiff_fax_lineheight
    // is reported as 'tiff-fax.lineheight'.
    EXPECT_STREQ(FirstDifferentField(base, changed), c.field);
  }
}

TEST(FileFormatCodes, RoundTripAndUnknownCodes) {
  // Only 2 and 5 trade places between file codes and record codes; the rest map to themselves.
  // Checking each pair in both directions makes the two functions inverses of each other on 0 to
  // 6.
  const int32_t fileToRecord[][2] = {{0, 0}, {1, 1}, {2, 5}, {3, 3}, {4, 4}, {5, 2}, {6, 6}};
  for (const auto& pair : fileToRecord) {
    SCOPED_TRACE(pair[0]);
    EXPECT_EQ(RecordCodeFromFileCode(pair[0]), pair[1]);
    EXPECT_EQ(FileCodeFromRecordCode(pair[1]), pair[0]);
  }
  // Codes outside 0 to 6, extremes included, map to 1 in both directions, in line with the
  // 'fileformat 7' case.
  for (int32_t unknown : {7, 9, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(RecordCodeFromFileCode(unknown), 1);
    EXPECT_EQ(FileCodeFromRecordCode(unknown), 1);
  }
}

TEST(SingleRecentValue, KeepsRoomForTheListEnd) {
  char16_t list[kRecentListCapacity];
  // Filling with '#' first means any slot the call skipped would still show '#'.
  for (char16_t& c : list) c = u'#';
  // A 300-character value keeps 258 characters, leaving index 258 for its terminator and 259 for
  // the empty entry that ends the list.
  SetSingleRecentValue(list, Repeat(u'v', 300).c_str());
  EXPECT_EQ(std::u16string(list), Repeat(u'v', 258));
  EXPECT_EQ(list[258], 0);
  EXPECT_EQ(list[259], 0);
  // A shorter value must zero the whole tail, not only its own terminator; otherwise the old 'v's
  // from index 3 on would read as a second entry.
  SetSingleRecentValue(list, u"ab");
  for (size_t i = 2; i < kRecentListCapacity; ++i) ASSERT_EQ(list[i], 0) << "at " << i;
}

TEST(KeyHash, KnownValues) {
  // The static_assert shows HashName can run at compile time; the empty name hashes to 0.
  static_assert(HashName("abc") == 108966u);
  static_assert(HashName("") == 0u);
  EXPECT_EQ(KeyHash(u"abc"), 108966u);
  // 4294967273 is 2^32 − 23, so the negative byte value wraps in 32-bit unsigned arithmetic.
  EXPECT_EQ(KeyHash(u"\u00e9"), 4294967273u) << "byte E9 counts as -23";
  // Keys are hashed case-sensitively, so a lookup must match a name's exact case.
  EXPECT_NE(KeyHash(u"Folder"), KeyHash(u"folder"));
  // For ASCII text, KeyHash on UTF-16 equals HashName on the same 8-bit name, so names hashed at
  // compile time can be compared with keys read from files.
  EXPECT_EQ(KeyHash(u"folder"), HashName("folder"));
}

TEST(KeyHash, TextThatDoesNotFitMatchesNothing) {
  // 259 characters plus a terminator fill 260 units, the most that fits; an empty optional marks a
  // key that can match no name.
  EXPECT_TRUE(KeyHash(Repeat(u'k', 259).c_str()).has_value()) << "exact fit";
  EXPECT_FALSE(KeyHash(Repeat(u'k', 260).c_str()).has_value()) << "one byte too many";
}

// The expected outcome of SplitEntry for one entry; key and value are checked only when split is
// true.
struct SplitCase {
  const char* name;
  std::u16string entry;
  bool split;
  std::u16string key;
  std::u16string value;
};

TEST(SplitEntry, Cases) {
  // The entry is cut to its first 259 characters before the split. 'key=' plus 400 'v's keeps 4 +
  // 255 characters, so the value is 255 'v's. With 258 'k's and then '=', the sign sits at index
  // 258, the last kept, which leaves an empty value; with 259 'k's, the sign falls outside and
  // nothing splits. An entry of two characters never splits, even with an '='.
  const SplitCase cases[] = {
      {"two characters", u"a=", false, u"", u""},
      {"empty value", u"ab=", true, u"ab", u""},
      {"no equals sign", u"abc", false, u"", u""},
      {"empty key", u"=ab", true, u"", u"ab"},
      {"first equals sign splits", u"k=v=w", true, u"k", u"v=w"},
      {"blanks kept", u" a = b ", true, u" a ", u" b "},
      {"long entry cut to 259", u"key=" + Repeat(u'v', 400), true, u"key", Repeat(u'v', 255)},
      {"equals sign beyond 259", Repeat(u'k', 259) + u"=v", false, u"", u""},
      {"equals sign at 259th character", Repeat(u'k', 258) + u"=v", true, Repeat(u'k', 258), u""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer key = {};
    TextBuffer value = {};
    ASSERT_EQ(SplitEntry(c.entry.c_str(), key, value), c.split);
    // When the entry does not split, the test makes no claim about what key and value hold.
    if (!c.split) continue;
    EXPECT_EQ(std::u16string(key), c.key);
    EXPECT_EQ(std::u16string(value), c.value);
  }
}

}  // namespace
