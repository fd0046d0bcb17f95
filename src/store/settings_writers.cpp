// Writers of the core settings files: one table per file, one row per key in
// the order the keys are written (section, key, and the format that turns the
// record's field into the value text), and the loop that writes a table.
#include "store/settings_writers.h"

#include <span>
#include <type_traits>
#include <utility>

#include "platform/platform.h"
#include "util/files.h"
#include "util/text.h"

namespace {

using R = SettingsRecord;

// Writes the field of the record as the value of section/key in file.
using WriteValue = bool (*)(const R& record, const char16_t* section, const char16_t* key,
                            const char16_t* file);

// One key of a settings file. write gets the section and key from the row, so one format instance
// can serve keys in any section.
struct WriteRow {
  const char16_t* section;
  const char16_t* key;
  WriteValue write;
};

// The member's type with const and reference removed, for the format checks. For &R::save_folder
// it is char16_t[260], whose std::extent_v is 260.
template <auto Field>
using FieldType = std::remove_cvref_t<decltype(std::declval<const R&>().*Field)>;

// ---- formats ------------------------------------------------------------------

// The 32-bit value as signed decimal text (an unsigned 4294967280 gives -16).
template <auto Field>
bool Integer(const R& record, const char16_t* section, const char16_t* key, const char16_t* file) {
  // Only 4-byte fields pass this check; uint8_t fields go through Byte instead.
  static_assert(sizeof(FieldType<Field>) == sizeof(int32_t));
  return WriteProfileInteger(section, key, static_cast<int32_t>(record.*Field), file);
}

// An 8-bit field's value, 0 to 255.
template <auto Field>
bool Byte(const R& record, const char16_t* section, const char16_t* key, const char16_t* file) {
  // Requires exactly uint8_t. Widening from it gives 0 to 255, so 200 is written as 200 and never
  // as a negative number.
  static_assert(std::is_same_v<FieldType<Field>, uint8_t>);
  return WriteProfileInteger(section, key, static_cast<int32_t>(record.*Field), file);
}

// Four decimals, at least seven characters: 2.5 gives " 2.5000".
template <auto Field>
bool Decimal(const R& record, const char16_t* section, const char16_t* key, const char16_t* file) {
  TextBuffer text;
  // %7.4f pads to seven characters but does not cut: 123.5 gives "123.5000", which is eight
  // characters.
  FormatBounded(text, kTextCapacity, u"%7.4f", static_cast<double>(record.*Field));
  // Written straight through the platform call rather than WriteSettingText; a formatted number
  // holds no line break to cut.
  return plat::WritePrivateProfileStringW(section, key, text, file);
}

// The text up to its terminator, never read past the field; for a
// recent-values list that is its first entry, the current value.
template <auto Field>
bool Text(const R& record, const char16_t* section, const char16_t* key, const char16_t* file) {
  // The field's capacity in characters. The static_assert keeps it within TextBuffer, so the copy
  // below and its terminator fit.
  constexpr size_t kCapacity = std::extent_v<FieldType<Field>>;
  static_assert(kCapacity <= kTextCapacity);
  TextBuffer text;
  // At most kCapacity - 1 characters are taken, so text[length] lies inside TextBuffer. A
  // recent-values list stops at its first terminator, which leaves only the current value.
  const size_t length = TextLength(record.*Field, kCapacity - 1);
  for (size_t i = 0; i < length; ++i) text[i] = (record.*Field)[i];
  text[length] = 0;
  // WriteSettingText writes only the first line, so a value holding CR or LF is cut there.
  return WriteSettingText(section, key, text, file);
}

// image.fileformat: the record holds the record code, the file the file code.
bool FileFormat(const R& record, const char16_t* section, const char16_t* key,
                const char16_t* file) {
  // Record code 5 is written as 2, and a code missing from the table as 1.
  return WriteProfileInteger(section, key, FileCodeFromRecordCode(record.image_fileformat), file);
}

// ---- the tables ---------------------------------------------------------------

constexpr WriteRow kSaveRows[] = {
    {u"save", u"folder", Text<&R::save_folder>},
    {u"save", u"basefilename", Text<&R::save_basefilename>},
    {u"save", u"filenameindex", Integer<&R::save_filenameindex>},
    {u"save", u"filexistact", Integer<&R::save_filexistact>},
    {u"save", u"popupdialog", Integer<&R::save_popupdialog>},
};

// Not written: interleaved, jpgsubsampling, faxmode, t6options,
// newsubfiletype, orientation, badfaxlines, cleanfaxdata, invertphotometric.
constexpr WriteRow kImageRows[] = {
    {u"image", u"fileformat", FileFormat},
    {u"image", u"imagecolor", Integer<&R::image_imagecolor>},
    {u"image", u"compression", Byte<&R::image_compression>},
    {u"image", u"pagetype", Byte<&R::image_pagetype>},
    {u"image", u"rowsperstrip", Byte<&R::image_rowsperstrip>},
    {u"image", u"qfactor", Byte<&R::image_qfactor>},
    {u"image", u"color2bwthreshold", Integer<&R::image_color2bwthreshold>},
    {u"tiff-fax", u"pagenumber", Integer<&R::tiff_fax_pagenumber>},
    {u"tiff-fax", u"datetime", Integer<&R::tiff_fax_datetime>},
    {u"tiff-fax", u"forcefaxdpi", Integer<&R::tiff_fax_forcefaxdpi>},
    {u"tiff-fax", u"faxdpi", Integer<&R::tiff_fax_faxdpi>},
    {u"tiff-fax", u"fillorder", Integer<&R::tiff_fax_fillorder>},
    {u"tiff-fax", u"adjustwidth", Integer<&R::tiff_fax_adjustwidth>},
    {u"tiff-fax", u"t4options", Integer<&R::tiff_fax_t4options>},
    {u"tiff-fax", u"software", Text<&R::tiff_fax_software>},
    {u"tiff-fax", u"adjustheight", Integer<&R::tiff_fax_adjustheight>},
    {u"tiff-fax", u"lineheight", Integer<&R::tiff_fax_lineheight>},
};

// Not written: stsdialogpos and hideui (their setting keys write them
// directly), deletefiles.
constexpr WriteRow kGeneralRows[] = {
    {u"general", u"hidestsdialog", Integer<&R::general_hidestsdialog>},
    {u"general", u"opacity", Byte<&R::general_opacity>},
    {u"general", u"startdlgindex", Byte<&R::general_startdlgindex>},
    {u"general", u"startsubdlgindex", Integer<&R::general_startsubdlgindex>},
    {u"general", u"tipdlg", Integer<&R::general_tipdlg>},
    {u"general", u"sentinel", Integer<&R::general_sentinel>},
    {u"general", u"sentinelfile", Text<&R::general_sentinelfile>},
    {u"general", u"startdocfilename", Integer<&R::general_startdocfilename>},
    {u"general", u"ovrixsrvresident", Integer<&R::general_ovrixsrvresident>},
    {u"general", u"zip", Integer<&R::general_zip>},
};

// Not written: batchnumber, enablebatchlogfile, batchlogfile.
constexpr WriteRow kAppRows[] = {
    {u"application", u"name", Text<&R::application_name>},
    {u"application", u"parameters", Text<&R::application_parameters>},
    {u"application", u"enableapp", Integer<&R::application_enableapp>},
    {u"application", u"rundefaultapp", Integer<&R::application_rundefaultapp>},
    {u"application", u"waitappcompletion", Integer<&R::application_waitappcompletion>},
    {u"application", u"apptimeoutinterval", Integer<&R::application_apptimeoutinterval>},
};

constexpr WriteRow kTextRows[] = {
    {u"text", u"file", Text<&R::text_file>},
    {u"text", u"suppressimage", Integer<&R::text_suppressimage>},
    {u"text", u"enabletextout", Integer<&R::text_enabletextout>},
    {u"text", u"appending", Integer<&R::text_appending>},
    {u"text", u"prefixbom", Integer<&R::text_prefixbom>},
    {u"text", u"encoding", Integer<&R::text_encoding>},
    {u"text", u"linebreaks", Integer<&R::text_linebreaks>},
    {u"text", u"formfeed", Integer<&R::text_formfeed>},
};

// Not written: regexmatchcase, regexglobal.
constexpr WriteRow kDocunameRows[] = {
    {u"docuname", u"unwantedstrings", Text<&R::docuname_unwantedstrings>},
    {u"docuname", u"removepath", Integer<&R::docuname_removepath>},
    {u"docuname", u"removestrings", Integer<&R::docuname_removestrings>},
};

// Both scale factors go through Decimal and crop_unit through Byte; every other field in this
// table is 4 bytes wide and uses Integer.
constexpr WriteRow kAdvimageRows[] = {
    {u"trim", u"enable", Integer<&R::trim_enable>},
    {u"trim", u"left", Integer<&R::trim_left>},
    {u"trim", u"right", Integer<&R::trim_right>},
    {u"trim", u"top", Integer<&R::trim_top>},
    {u"trim", u"bottom", Integer<&R::trim_bottom>},
    {u"scale", u"enable", Integer<&R::scale_enable>},
    {u"scale", u"type", Integer<&R::scale_type>},
    {u"scale", u"horizontal", Decimal<&R::scale_horizontal>},
    {u"scale", u"vertical", Decimal<&R::scale_vertical>},
    {u"crop", u"enable", Integer<&R::crop_enable>},
    {u"crop", u"originx", Integer<&R::crop_originx>},
    {u"crop", u"originy", Integer<&R::crop_originy>},
    {u"crop", u"dimx", Integer<&R::crop_dimx>},
    {u"crop", u"dimy", Integer<&R::crop_dimy>},
    {u"crop", u"unit", Byte<&R::crop_unit>},
    {u"invert", u"enable", Integer<&R::invert_enable>},
    {u"transpose", u"enable", Integer<&R::transpose_enable>},
    {u"rotate", u"enable", Integer<&R::rotate_enable>},
    {u"rotate", u"angle", Integer<&R::rotate_angle>},
    {u"flip", u"enable", Integer<&R::flip_enable>},
    {u"flip", u"type", Integer<&R::flip_type>},
};

constexpr WriteRow kOrientationRows[] = {
    {u"landscape", u"autorotate", Integer<&R::landscape_autorotate>},
    {u"landscape", u"angle", Integer<&R::landscape_angle>},
};

constexpr WriteRow kPaperRows[] = {
    {u"paper", u"unit", Integer<&R::paper_unit>},
};

// Creates the file as empty UTF-16LE when missing, then writes every row.
bool WriteRows(const char16_t* path, const R& record, std::span<const WriteRow> rows) {
  // A null or empty path counts as success with nothing written. WriteSettingText returns false
  // for the same input.
  if (path == nullptr || path[0] == 0) return true;
  // Done before the first row, since WritePrivateProfileStringW keeps Unicode text only in a file
  // that already exists as UTF-16.
  if (!CreateUnicodeFile(path)) return false;
  for (const WriteRow& row : rows) {
    // The first failing row ends the write. Rows before it stay in the file, and later rows are
    // not written.
    if (!row.write(record, row.section, row.key, path)) return false;
  }
  return true;
}

// Either character ends a line, so "a\r\nb" and "a\nb" are both cut after "a".
bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

}  // namespace

// Each writer hands its file's table to WriteRows; an empty path skips the file.
bool WriteSaveIni(const char16_t* path, const SettingsRecord& record) {
  return WriteRows(path, record, kSaveRows);
}

// image.fileformat goes out through FileFormat, so the file gets the file code rather than the
// record's value.
bool WriteImageIni(const char16_t* path, const SettingsRecord& record) {
  return WriteRows(path, record, kImageRows);
}

bool WriteGeneralIni(const char16_t* path, const SettingsRecord& record) {
  return WriteRows(path, record, kGeneralRows);
}

bool WriteAppIni(const char16_t* path, const SettingsRecord& record) {
  return WriteRows(path, record, kAppRows);
}

bool WriteTextIni(const char16_t* path, const SettingsRecord& record) {
  return WriteRows(path, record, kTextRows);
}

bool WriteDocunameIni(const char16_t* path, const SettingsRecord& record) {
  return WriteRows(path, record, kDocunameRows);
}

bool WriteAdvimageIni(const char16_t* path, const SettingsRecord& record) {
  return WriteRows(path, record, kAdvimageRows);
}

bool WriteOrientationIni(const char16_t* path, const SettingsRecord& record) {
  return WriteRows(path, record, kOrientationRows);
}

bool WritePaperIni(const char16_t* path, const SettingsRecord& record) {
  return WriteRows(path, record, kPaperRows);
}

// Copies the value into out (kTextCapacity characters) and ends the copy at the first CR or LF.
// "out\r\nmore" gives "out", and a value with no line break stays whole.
void FirstLineOf(const char16_t* value, char16_t* out) {
  CopyBounded(out, kTextCapacity, value);
  for (char16_t* c = out; *c != 0; ++c) {
    if (IsLineBreak(*c)) {
      *c = 0;
      break;
    }
  }
}

// Writes one key without creating the file, which WriteRows does first. The value is cut to its
// first line before it is written.
bool WriteSettingText(const char16_t* section, const char16_t* key, const char16_t* value,
                      const char16_t* path) {
  if (path == nullptr || path[0] == 0) return false;
  TextBuffer line;
  FirstLineOf(value, line);
  // Only the first line of the value reaches the file.
  return plat::WritePrivateProfileStringW(section, key, line, path);
}
