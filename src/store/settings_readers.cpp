// Readers of the core settings files, one key table per file, and the reader
// frame and conversions they share. Keys are recognised by hash, in the order
// of their table; most files accept their keys in any section.
#include "store/settings_readers.h"

#include <cfloat>
#include <iterator>
#include <limits>

#include "platform/platform.h"
#include "store/locations.h"
#include "store/reader_frame.h"
#include "util/files.h"
#include "util/read_guard.h"

using R = SettingsRecord;

// ---- shared conversions and frame -------------------------------------------

float ParseDecimalValue(const char16_t* value) {
  // The wide text is converted to bytes in the ANSI code page and parsed. A conversion that fails,
  // for example because the text does not fit in kTextCapacity bytes, gives 0.0f, the same as text
  // that holds no number.
  char bytes[kTextCapacity];
  if (plat::WideCharToMultiByte(plat::kCpAcp, value, -1, bytes, kTextCapacity) <= 0) {
    return 0.0f;
  }
  // Ends the byte string within its buffer, whatever the conversion left in the last element.
  bytes[kTextCapacity - 1] = 0;
  const double number = ParseDecimal(bytes);
  // Converting a double beyond float range is undefined. The largest float
  // survives being written with "%7.4f" and read again; an infinity would
  // be written as "inf", which reads back as no number (0).
  if (number > FLT_MAX) return FLT_MAX;
  // Both ends are clamped, so "-1e300" gives -FLT_MAX just as "1e300" gives FLT_MAX.
  if (number < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(number);
}

// Shared by the core readers. An optional seeding step runs first, then the defaults of the file's
// fields, then the scan of its entries through visit, which maps each entry onto the record. The
// result is false only when the seeding or the existence check failed with the file still absent,
// or when the scan fails.
bool ReadSettingsFile(const char16_t* path, SettingsRecord* record, Seeding seeding,
                      void (*setDefaults)(SettingsRecord*), EntryVisitor visit) {
  // With kNoSeeding this is true without a call. Otherwise it is what SeedMissingFile returns, and
  // it only matters when the file is still absent below.
  const bool seeded = seeding == Seeding::kNoSeeding || SeedMissingFile(path);
  // The defaults go in even when seeding failed or the file is absent, so every field this file
  // owns holds a defined value. Keys the file lacks keep them.
  setDefaults(record);
  ProfileReads presence{path};
  // Absent file: the defaults stand. The read counts as failed when the default copy could not be
  // made or the existence check itself failed.
  if (!ProfileFileExists(&presence)) return seeded && !presence.failed;
  return ScanEntries(path, record, visit);
}

namespace {

// ---- save.ini -----------------------------------------------------------------

// A folder of more than one character, else the documents folder; either way
// with a trailing backslash.
void SaveFolder(R* record, const char16_t* value) {
  // An empty value or a single character such as "\" gives the default folder in its place.
  if (TextLength(value) <= 1) {
    SetDefaultSaveFolder(record);
    return;
  }
  TextBuffer folder;
  CopyBounded(folder, kTextCapacity, value);
  // Appends a backslash only when the path lacks one, so "D:\out" and "D:\out\" are both stored as
  // "D:\out\".
  plat::PathAddBackslashW(folder);
  SetSingleRecentValue(record->save_folder, folder);
}

// An empty base file name keeps the one already there.
void SaveBaseFileName(R* record, const char16_t* value) {
  // The value the defaults, or an earlier basefilename entry, put there stays.
  if (value[0] != 0) SetSingleRecentValue(record->save_basefilename, value);
}

constexpr KeyRow kSaveKeys[] = {
    {"popupdialog", Integer<&R::save_popupdialog>},
    {"folder", SaveFolder},
    {"basefilename", SaveBaseFileName},
    {"filenameindex", Integer<&R::save_filenameindex>},
    {"filexistact", Integer<&R::save_filexistact>},
};
// Keys are matched by hash alone, so two keys of one table with the same hash would make one of
// them unreachable. The build fails instead.
static_assert(HashesDistinct(kSaveKeys));

// ---- image.ini ----------------------------------------------------------------

void ImageFileFormat(R* record, const char16_t* value) {
  // The file holds a file code, which is turned into the record's code here. NormaliseSettings
  // later turns any record code outside 0 to 6 into 1.
  record->image_fileformat = RecordCodeFromFileCode(ParseInteger(value));
}

constexpr KeyRow kImageKeys[] = {
    {"fileformat", ImageFileFormat},
    {"pagetype", Low8<&R::image_pagetype>},
    {"compression", Low8<&R::image_compression>},
    {"rowsperstrip", Low8<&R::image_rowsperstrip>},
    {"qfactor", Low8<&R::image_qfactor>},
    {"imagecolor", Integer<&R::image_imagecolor>},
    {"color2bwthreshold", Low8<&R::image_color2bwthreshold>},
    {"interleaved", Low8<&R::image_interleaved>},
    {"jpgsubsampling", Low8<&R::image_jpgsubsampling>},
};

constexpr KeyRow kFaxKeys[] = {
    {"fillorder", Integer<&R::tiff_fax_fillorder>},
    {"faxmode", Integer<&R::tiff_fax_faxmode>},
    {"forcefaxdpi", Integer<&R::tiff_fax_forcefaxdpi>},
    {"faxdpi", Integer<&R::tiff_fax_faxdpi>},
    {"adjustwidth", Integer<&R::tiff_fax_adjustwidth>},
    {"adjustheight", Integer<&R::tiff_fax_adjustheight>},
    {"lineheight", Integer<&R::tiff_fax_lineheight>},
    {"t4options", Integer<&R::tiff_fax_t4options>},
    {"t6options", Integer<&R::tiff_fax_t6options>},
    {"pagenumber", Integer<&R::tiff_fax_pagenumber>},
    {"datetime", Integer<&R::tiff_fax_datetime>},
    {"software", Text<&R::tiff_fax_software>},
    {"newsubfiletype", Integer<&R::tiff_fax_newsubfiletype>},
    {"orientation", Integer<&R::tiff_fax_orientation>},
    {"badfaxlines", Integer<&R::tiff_fax_badfaxlines>},
    {"cleanfaxdata", Integer<&R::tiff_fax_cleanfaxdata>},
    {"invertphotometric", Integer<&R::tiff_fax_invertphotometric>},
};
// Image and fax keys are checked together because both tables are tried for the same entry, image
// first. A fax key sharing an image key's hash would never reach the fax table.
static_assert(HashesDistinct(kImageKeys, kFaxKeys));

// Image keys count in every section; fax keys only in section tiff-fax.
void ImageEntry(R* record, std::optional<uint32_t> section, uint32_t key, const char16_t* value) {
  // A key of the image table counts in any section and is never also looked up among the fax keys.
  if (ApplyKey(kImageKeys, record, key, value)) return;
  // An entry before any section has no section value, which compares unequal to every hash, so fax
  // keys there are skipped.
  if (section == HashName("tiff-fax")) ApplyKey(kFaxKeys, record, key, value);
}

// ---- orientation.ini ------------------------------------------------------------

constexpr KeyRow kOrientationKeys[] = {
    {"autorotate", Integer<&R::landscape_autorotate>},
    {"angle", Integer<&R::landscape_angle>},
};
static_assert(HashesDistinct(kOrientationKeys));

// ---- general.ini ----------------------------------------------------------------

struct HideUiWord {
  const char16_t* word;
  uint32_t bit;
};
constexpr HideUiWord kHideUiWords[] = {
    {u"save", kHideUiSave},
    {u"image", kHideUiImage},
    {u"settings", kHideUiSettings},
    {u"proginfo", kHideUiProgInfo},
};
// Four words for the four kHideUi bits. With all four set, the load forces save.popupdialog to 2.
static_assert(std::size(kHideUiWords) == 4);

// The bits of the words found anywhere in the value, letter case ignored; an
// empty value hides nothing.
void GeneralHideUi(R* record, const char16_t* value) {
  // Cleared first, so a later hideui entry replaces the bits of an earlier one instead of adding
  // to them.
  record->general_hideui = 0;
  if (value[0] == 0) return;
  for (const HideUiWord& word : kHideUiWords) {
    // The words are matched as substrings, so "Save, IMAGE" and even "saveimage" both give
    // kHideUiSave | kHideUiImage.
    if (FindNoCase(value, word.word) != nullptr) record->general_hideui |= word.bit;
  }
}

}  // namespace

// Writes the words of the set bits in table order, joined by commas: kHideUiSave | kHideUiSettings
// gives "save,settings", and 0 gives an empty string. Reading that text back through GeneralHideUi
// yields the same bits.
void HideUiWords(uint32_t bits, char16_t* out) {
  out[0] = 0;
  for (const HideUiWord& word : kHideUiWords) {
    if ((bits & word.bit) == 0) continue;
    // A comma goes in only once a word is already there, so the text never starts or ends with
    // one.
    if (out[0] != 0) AppendBounded(out, kTextCapacity, u",");
    AppendBounded(out, kTextCapacity, word.word);
  }
}

namespace {

constexpr KeyRow kGeneralKeys[] = {
    {"hidestsdialog", Integer<&R::general_hidestsdialog>},
    {"opacity", Low8<&R::general_opacity>},
    {"startdlgindex", Low8<&R::general_startdlgindex>},
    {"startsubdlgindex", Low8<&R::general_startsubdlgindex>},
    {"tipdlg", Integer<&R::general_tipdlg>},
    {"sentinel", Integer<&R::general_sentinel>},
    {"startdocfilename", Integer<&R::general_startdocfilename>},
    {"ovrixsrvresident", Integer<&R::general_ovrixsrvresident>},
    {"stsdialogpos", TrimmedText<&R::general_stsdialogpos>},
    {"sentinelfile", TrimmedText<&R::general_sentinelfile>},
    {"zip", Low8<&R::general_zip>},
    {"deletefiles", Low8<&R::general_deletefiles>},
    {"hideui", GeneralHideUi},
};
static_assert(HashesDistinct(kGeneralKeys));

// ---- app.ini ----------------------------------------------------------------------

constexpr KeyRow kAppKeys[] = {
    {"name", Text<&R::application_name, kReadTextCapacity>},
    {"parameters", Text<&R::application_parameters, kReadTextCapacity>},
    {"enableapp", Integer<&R::application_enableapp>},
    {"rundefaultapp", Integer<&R::application_rundefaultapp>},
    {"waitappcompletion", Integer<&R::application_waitappcompletion>},
    {"apptimeoutinterval", Integer<&R::application_apptimeoutinterval>},
    {"batchnumber", Integer<&R::application_batchnumber>},
    {"enablebatchlogfile", Integer<&R::application_enablebatchlogfile>},
    {"batchlogfile", Text<&R::application_batchlogfile>},
};
static_assert(HashesDistinct(kAppKeys));

// ---- docuname.ini -------------------------------------------------------------------

constexpr KeyRow kDocunameKeys[] = {
    {"unwantedstrings", TrimmedText<&R::docuname_unwantedstrings>},
    {"removepath", Integer<&R::docuname_removepath>},
    {"removestrings", Integer<&R::docuname_removestrings>},
    {"regexmatchcase", Integer<&R::docuname_regexmatchcase>},
    {"regexglobal", Integer<&R::docuname_regexglobal>},
};
static_assert(HashesDistinct(kDocunameKeys));

// ---- text.ini -------------------------------------------------------------------------

constexpr KeyRow kTextKeys[] = {
    {"file", Text<&R::text_file, kReadTextCapacity>},
    {"suppressimage", Integer<&R::text_suppressimage>},
    {"enabletextout", Integer<&R::text_enabletextout>},
    {"appending", Integer<&R::text_appending>},
    {"prefixbom", Integer<&R::text_prefixbom>},
    {"encoding", Integer<&R::text_encoding>},
    {"linebreaks", Integer<&R::text_linebreaks>},
    {"formfeed", Integer<&R::text_formfeed>},
};
static_assert(HashesDistinct(kTextKeys));

// ---- advimage.ini: keys by section ------------------------------------------------------

constexpr KeyRow kCropKeys[] = {
    {"enable", Integer<&R::crop_enable>},   {"originx", Integer<&R::crop_originx>},
    {"originy", Integer<&R::crop_originy>}, {"dimx", Integer<&R::crop_dimx>},
    {"dimy", Integer<&R::crop_dimy>},       {"unit", Low8<&R::crop_unit>},
};
constexpr KeyRow kScaleKeys[] = {
    {"enable", Integer<&R::scale_enable>},
    {"type", Integer<&R::scale_type>},
    {"horizontal", Decimal<&R::scale_horizontal>},
    {"vertical", Decimal<&R::scale_vertical>},
};
constexpr KeyRow kTrimKeys[] = {
    {"enable", Integer<&R::trim_enable>}, {"left", Integer<&R::trim_left>},
    {"right", Integer<&R::trim_right>},   {"top", Integer<&R::trim_top>},
    {"bottom", Integer<&R::trim_bottom>},
};
constexpr KeyRow kInvertKeys[] = {{"enable", Integer<&R::invert_enable>}};
constexpr KeyRow kTransposeKeys[] = {{"enable", Integer<&R::transpose_enable>}};
constexpr KeyRow kRotateKeys[] = {
    {"enable", Integer<&R::rotate_enable>},
    {"angle", Integer<&R::rotate_angle>},
};
constexpr KeyRow kFlipKeys[] = {
    {"enable", Integer<&R::flip_enable>},
    {"type", Integer<&R::flip_type>},
};
// Only tables with more than one key can collide. The invert and transpose tables hold one key
// each, so they need no check.
static_assert(HashesDistinct(kCropKeys) && HashesDistinct(kScaleKeys) &&
              HashesDistinct(kTrimKeys) && HashesDistinct(kRotateKeys) &&
              HashesDistinct(kFlipKeys));

// The hash is derived from name by a default member initializer. That works only because name is
// declared before hash, so the member order must stay.
struct SectionRow {
  const char* name;
  std::span<const KeyRow> keys;
  uint32_t hash = HashName(name);
};
constexpr SectionRow kAdvimageSections[] = {
    {"crop", kCropKeys},     {"scale", kScaleKeys},         {"trim", kTrimKeys},
    {"invert", kInvertKeys}, {"transpose", kTransposeKeys}, {"rotate", kRotateKeys},
    {"flip", kFlipKeys},
};
static_assert(std::size(kAdvimageSections) == 7);

// Entries count only in the sections named above, with that section's keys.
void AdvimageEntry(R* record, std::optional<uint32_t> section, uint32_t key,
                   const char16_t* value) {
  // Entries that come before any section header are ignored.
  if (!section) return;
  for (const SectionRow& row : kAdvimageSections) {
    // The first row whose section hash matches takes the entry. An entry in any other section is
    // ignored.
    if (row.hash == *section) {
      ApplyKey(row.keys, record, key, value);
      return;
    }
  }
}

// ---- paper.ini ----------------------------------------------------------------------------

constexpr KeyRow kPaperKeys[] = {{"unit", Integer<&R::paper_unit>}};

}  // namespace

// ---- the readers ------------------------------------------------------------------------------

bool ReadSaveIni(const char16_t* path, SettingsRecord* record) {
  return ReadSettingsFile(path, record, Seeding::kSeedMissing, SetSaveIniDefaults,
                          AnySection<kSaveKeys>);
}

bool ReadImageIni(const char16_t* path, SettingsRecord* record) {
  // A plain visitor is used here, not AnySection, because fax keys count only in the tiff-fax
  // section.
  return ReadSettingsFile(path, record, Seeding::kSeedMissing, SetImageIniDefaults, ImageEntry);
}

bool ReadOrientationIni(const char16_t* path, SettingsRecord* record) {
  return ReadSettingsFile(path, record, Seeding::kSeedMissing, SetOrientationIniDefaults,
                          AnySection<kOrientationKeys>);
}

bool ReadGeneralIni(const char16_t* path, SettingsRecord* record) {
  return ReadSettingsFile(path, record, Seeding::kSeedMissing, SetGeneralIniDefaults,
                          AnySection<kGeneralKeys>);
}

bool ReadAppIni(const char16_t* path, SettingsRecord* record) {
  return ReadSettingsFile(path, record, Seeding::kSeedMissing, SetAppIniDefaults,
                          AnySection<kAppKeys>);
}

bool ReadDocunameIni(const char16_t* path, SettingsRecord* record) {
  return ReadSettingsFile(path, record, Seeding::kSeedMissing, SetDocunameIniDefaults,
                          AnySection<kDocunameKeys>);
}

bool ReadTextIni(const char16_t* path, SettingsRecord* record) {
  return ReadSettingsFile(path, record, Seeding::kSeedMissing, SetTextIniDefaults,
                          AnySection<kTextKeys>);
}

bool ReadAdvimageIni(const char16_t* path, SettingsRecord* record) {
  // AdvimageEntry applies keys only inside the seven listed sections.
  return ReadSettingsFile(path, record, Seeding::kSeedMissing, SetAdvimageIniDefaults,
                          AdvimageEntry);
}

bool ReadPaperIni(const char16_t* path, SettingsRecord* record) {
  // Not seeded: a missing paper.ini leaves its defaults and reads as a success, unless the
  // existence check failed.
  return ReadSettingsFile(path, record, Seeding::kNoSeeding, SetPaperIniDefaults,
                          AnySection<kPaperKeys>);
}

// The field is zeroed before anything else, so an absent file gives 0. The function returns false
// only when the existence check or the integer read failed.
bool ReadEnableFlag(const char16_t* path, const char16_t* section, int32_t* field) {
  *field = 0;
  // The failed flag collects failures across the existence check and the read that follows.
  ProfileReads reads{path};
  if (!ProfileFileExists(&reads)) return !reads.failed;
  *field = ReadProfileInteger(&reads, section, u"enable", 0);
  // After the integer read, failed covers both calls. LoadRows marks the file unreadable when this
  // returns false.
  return !reads.failed;
}
