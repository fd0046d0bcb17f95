// The settings record's defaults, the image.fileformat code table, equality
// and the table of fields that equality walks. Normalisation is in
// settings_normalise.cpp.
#include "store/settings_record.h"

#include <cstring>
#include <iterator>

#include "platform/platform.h"

namespace {

// ---- the image.fileformat code table ---------------------------------------
struct FileFormatCode {
  // The code as files and the command line hold it; recordCode beside it is the one
  // SettingsRecord::image_fileformat holds.
  int32_t fileCode;
  int32_t recordCode;
};
// Identity except that 2 and 5 trade places: file code 2 is record code 5, and file code 5 is
// record code 2. Both lookups below scan the rows in order and take the first match, so a
// duplicate in either column would hide the later row.
constexpr FileFormatCode kFileFormatCodes[] = {
    {0, 0}, {1, 1}, {2, 5}, {3, 3}, {4, 4}, {5, 2}, {6, 6},
};
// Holds the table at seven rows, codes 0 to 6 on each side, so adding or dropping a row stops the
// build.
static_assert(std::size(kFileFormatCodes) == 7);

// ---- the table of fields ---------------------------------------------------
enum class FieldKind : uint8_t {
  kNumber,      // integers and floats: equal when their bytes are equal
  kText,        // up to the terminator
  kRecentList,  // every entry up to the list's end
};

// One row per SettingsRecord field. A row's position in kFields is also its bit index in
// SettingsFieldSet, and name is what FirstDifferentField returns.
struct FieldRow {
  const char* name;
  size_t offset;
  // FieldEqual divides this by sizeof(char16_t) to get the character capacity: a 260-character
  // list has size 520 and capacity 260.
  size_t size;  // bytes; for texts the buffer's
  FieldKind kind;
};

// Offset and size come from the member itself, so they cannot drift from the struct. Only the name
// string and the kind are written by hand, and the name's section may differ from the identifier,
// as tiff-fax does.
#define FIELD(section_key, name, kind) \
  { name, offsetof(SettingsRecord, section_key), sizeof(SettingsRecord::section_key), kind }

constexpr FieldKind N = FieldKind::kNumber;
constexpr FieldKind T = FieldKind::kText;
constexpr FieldKind L = FieldKind::kRecentList;

// Rows must follow SettingsRecord's declaration order and cover every member; FieldsCoverRecord
// checks both at compile time. A new field needs a row at the matching position, which also moves
// the DifferingFields bit of every later field.
constexpr FieldRow kFields[] = {
    FIELD(save_popupdialog, "save.popupdialog", N),
    FIELD(general_hidestsdialog, "general.hidestsdialog", N),
    FIELD(general_opacity, "general.opacity", N),
    FIELD(general_startdlgindex, "general.startdlgindex", N),
    FIELD(image_pagetype, "image.pagetype", N),
    FIELD(image_compression, "image.compression", N),
    FIELD(image_rowsperstrip, "image.rowsperstrip", N),
    FIELD(image_qfactor, "image.qfactor", N),
    FIELD(image_fileformat, "image.fileformat", N),
    FIELD(image_imagecolor, "image.imagecolor", N),
    FIELD(save_basefilename, "save.basefilename", L),
    FIELD(save_folder, "save.folder", L),
    FIELD(general_startsubdlgindex, "general.startsubdlgindex", N),
    FIELD(save_filenameindex, "save.filenameindex", N),
    FIELD(save_filexistact, "save.filexistact", N),
    FIELD(application_batchnumber, "application.batchnumber", N),
    FIELD(application_enablebatchlogfile, "application.enablebatchlogfile", N),
    FIELD(application_batchlogfile, "application.batchlogfile", T),
    FIELD(trim_enable, "trim.enable", N),
    FIELD(trim_left, "trim.left", N),
    FIELD(trim_right, "trim.right", N),
    FIELD(trim_top, "trim.top", N),
    FIELD(trim_bottom, "trim.bottom", N),
    FIELD(scale_enable, "scale.enable", N),
    FIELD(scale_type, "scale.type", N),
    FIELD(scale_horizontal, "scale.horizontal", N),
    FIELD(scale_vertical, "scale.vertical", N),
    FIELD(crop_enable, "crop.enable", N),
    FIELD(crop_originx, "crop.originx", N),
    FIELD(crop_originy, "crop.originy", N),
    FIELD(crop_dimx, "crop.dimx", N),
    FIELD(crop_dimy, "crop.dimy", N),
    FIELD(crop_unit, "crop.unit", N),
    FIELD(application_enableapp, "application.enableapp", N),
    FIELD(application_rundefaultapp, "application.rundefaultapp", N),
    FIELD(application_name, "application.name", T),
    FIELD(application_parameters, "application.parameters", T),
    FIELD(paper_unit, "paper.unit", N),
    FIELD(text_file, "text.file", T),
    FIELD(text_enabletextout, "text.enabletextout", N),
    FIELD(text_appending, "text.appending", N),
    FIELD(text_prefixbom, "text.prefixbom", N),
    FIELD(text_encoding, "text.encoding", N),
    FIELD(text_linebreaks, "text.linebreaks", N),
    FIELD(text_formfeed, "text.formfeed", N),
    FIELD(general_tipdlg, "general.tipdlg", N),
    FIELD(text_suppressimage, "text.suppressimage", N),
    FIELD(general_sentinel, "general.sentinel", N),
    FIELD(general_startdocfilename, "general.startdocfilename", N),
    FIELD(docuname_unwantedstrings, "docuname.unwantedstrings", T),
    FIELD(docuname_removepath, "docuname.removepath", N),
    FIELD(docuname_removestrings, "docuname.removestrings", N),
    FIELD(docuname_regexmatchcase, "docuname.regexmatchcase", N),
    FIELD(docuname_regexglobal, "docuname.regexglobal", N),
    FIELD(application_waitappcompletion, "application.waitappcompletion", N),
    FIELD(application_apptimeoutinterval, "application.apptimeoutinterval", N),
    FIELD(invert_enable, "invert.enable", N),
    FIELD(general_ovrixsrvresident, "general.ovrixsrvresident", N),
    FIELD(tiff_fax_pagenumber, "tiff-fax.pagenumber", N),
    FIELD(tiff_fax_datetime, "tiff-fax.datetime", N),
    FIELD(tiff_fax_orientation, "tiff-fax.orientation", N),
    FIELD(tiff_fax_badfaxlines, "tiff-fax.badfaxlines", N),
    FIELD(tiff_fax_cleanfaxdata, "tiff-fax.cleanfaxdata", N),
    FIELD(tiff_fax_newsubfiletype, "tiff-fax.newsubfiletype", N),
    FIELD(tiff_fax_forcefaxdpi, "tiff-fax.forcefaxdpi", N),
    FIELD(tiff_fax_faxdpi, "tiff-fax.faxdpi", N),
    FIELD(tiff_fax_fillorder, "tiff-fax.fillorder", N),
    FIELD(tiff_fax_adjustwidth, "tiff-fax.adjustwidth", N),
    FIELD(tiff_fax_faxmode, "tiff-fax.faxmode", N),
    FIELD(tiff_fax_t4options, "tiff-fax.t4options", N),
    FIELD(tiff_fax_t6options, "tiff-fax.t6options", N),
    FIELD(tiff_fax_software, "tiff-fax.software", T),
    FIELD(image_color2bwthreshold, "image.color2bwthreshold", N),
    FIELD(tiff_fax_invertphotometric, "tiff-fax.invertphotometric", N),
    FIELD(transpose_enable, "transpose.enable", N),
    FIELD(rotate_enable, "rotate.enable", N),
    FIELD(rotate_angle, "rotate.angle", N),
    FIELD(flip_enable, "flip.enable", N),
    FIELD(flip_type, "flip.type", N),
    FIELD(watermark_enable, "watermark.enable", N),
    FIELD(general_stsdialogpos, "general.stsdialogpos", T),
    FIELD(image_interleaved, "image.interleaved", N),
    FIELD(image_jpgsubsampling, "image.jpgsubsampling", N),
    FIELD(general_sentinelfile, "general.sentinelfile", T),
    FIELD(landscape_autorotate, "landscape.autorotate", N),
    FIELD(landscape_angle, "landscape.angle", N),
    FIELD(message_enable, "message.enable", N),
    FIELD(message_msgpost, "message.msgpost", N),
    FIELD(message_msgtype, "message.msgtype", N),
    FIELD(message_apptitle, "message.apptitle", T),
    FIELD(message_msgname, "message.msgname", T),
    FIELD(event_enable, "event.enable", N),
    FIELD(event_startdoc, "event.startdoc", T),
    FIELD(event_enddoc, "event.enddoc", T),
    FIELD(event_startpage, "event.startpage", T),
    FIELD(event_endpage, "event.endpage", T),
    FIELD(event_cancelprint, "event.cancelprint", T),
    FIELD(email_enable, "email.enable", N),
    FIELD(general_zip, "general.zip", N),
    FIELD(general_deletefiles, "general.deletefiles", N),
    FIELD(printerredirection_enable, "printerredirection.enable", N),
    FIELD(general_hideui, "general.hideui", N),
    FIELD(tiff_fax_adjustheight, "tiff-fax.adjustheight", N),
    FIELD(tiff_fax_lineheight, "tiff-fax.lineheight", N),
};
#undef FIELD
// Keeps every row index a valid bit of SettingsFieldSet in DifferingFields.
static_assert(std::size(kFields) <= kMostSettingsFields);

// The table must cover every byte of the record but padding, in order, so
// that a field added to the record without a row fails to compile.
constexpr size_t AlignmentOf(const FieldRow& row) {
  // A number is taken to align to its own size (1 for uint8_t, 4 for int32_t, uint32_t and float),
  // and a text or list to char16_t.
  return row.kind == FieldKind::kNumber ? row.size : sizeof(char16_t);
}
constexpr size_t AlignUp(size_t offset, size_t alignment) {
  // Rounds up to the next multiple. After the six uint8_t fields that end at 14, AlignUp(14, 4) is
  // 17 / 4 * 4 = 16, which is image_fileformat's offset.
  return (offset + alignment - 1) / alignment * alignment;
}
constexpr bool FieldsCoverRecord() {
  size_t end = 0;
  for (const FieldRow& row : kFields) {
    // Each row must start where the previous one ended plus the padding its alignment needs. A
    // member with no row leaves a larger gap, and a row out of order has an offset other than the
    // rounded end; either way the check returns false.
    if (row.offset != AlignUp(end, AlignmentOf(row))) return false;
    end = row.offset + row.size;
  }
  // The last row's end, rounded to the struct's alignment, must equal the struct's size; this
  // catches a member added after tiff_fax_lineheight with no row.
  return AlignUp(end, alignof(SettingsRecord)) == sizeof(SettingsRecord);
}
static_assert(FieldsCoverRecord(), "every field of SettingsRecord needs a row in kFields");

// Characters of a bounded text before its terminator.
size_t BoundedLength(const char16_t* text, size_t capacity) {
  // Stops at capacity when no terminator is found, so an unterminated buffer counts as full and is
  // never read past.
  size_t length = 0;
  while (length < capacity && text[length] != 0) ++length;
  return length;
}

// Characters of a recent-values list before its closing empty entry, never
// past the buffer.
size_t RecentListLength(const char16_t* list, size_t capacity) {
  // Each pass skips one entry and its terminator until it reaches the empty entry. For
  // "ab\0cd\0\0", at goes 0, 3, 6 and stops at the zero at 6, so the length 6 counts both entries
  // with their terminators but not the closing empty entry.
  size_t at = 0;
  while (at < capacity && list[at] != 0) {
    at += BoundedLength(list + at, capacity - at) + 1;
  }
  // An entry that runs to the buffer's end without a terminator pushes at one past capacity. With
  // capacity 4 and "abcd", BoundedLength gives 4 and at becomes 5, which is clamped here to 4.
  return at < capacity ? at : capacity;
}

bool FieldEqual(const FieldRow& row, const SettingsRecord& a, const SettingsRecord& b) {
  // Both records are viewed as bytes at the row's offset, so one routine serves every field
  // whatever its type.
  const auto* left = reinterpret_cast<const unsigned char*>(&a) + row.offset;
  const auto* right = reinterpret_cast<const unsigned char*>(&b) + row.offset;
  // Compares only the field's own bytes; padding lies between rows and is outside every row, so it
  // never takes part.
  if (row.kind == FieldKind::kNumber) return std::memcmp(left, right, row.size) == 0;
  const auto* leftText = reinterpret_cast<const char16_t*>(left);
  const auto* rightText = reinterpret_cast<const char16_t*>(right);
  const size_t capacity = row.size / sizeof(char16_t);
  // Each side's length is found separately, and characters after the terminator are left out, so
  // "ab\0x" and "ab\0y" in two text buffers compare equal.
  const size_t length = row.kind == FieldKind::kText ? BoundedLength(leftText, capacity)
                                                     : RecentListLength(leftText, capacity);
  const size_t otherLength = row.kind == FieldKind::kText ? BoundedLength(rightText, capacity)
                                                          : RecentListLength(rightText, capacity);
  // Equal lengths are checked first, so memcmp compares only content that both sides hold and
  // never goes past either length.
  return length == otherLength && std::memcmp(leftText, rightText, length * sizeof(char16_t)) == 0;
}

}  // namespace

// Value-initialising sets every number to zero and every character of each text and list buffer to
// zero, so every text and list starts empty.
void ClearSettings(SettingsRecord* record) { *record = SettingsRecord{}; }

void SetSingleRecentValue(char16_t* list, const char16_t* value) {
  // Zeroing the whole buffer removes older entries, which RecentListLength would otherwise still
  // count. It also supplies the closing empty entry after the value.
  std::memset(list, 0, kRecentListCapacity * sizeof(char16_t));
  // One character stays free for the empty entry that ends the list.
  CopyBounded(list, kRecentListCapacity - 1, value);
}

void SetSaveIniDefaults(SettingsRecord* record) {
  record->save_popupdialog = 2;
  SetSingleRecentValue(record->save_basefilename, u"[%DocName]");
  // The documents folder comes from the platform, so this default depends on the current user.
  SetDefaultSaveFolder(record);
  record->save_filenameindex = 1;
  record->save_filexistact = 1;
}

void GetDefaultSaveFolder(char16_t* folder) {
  // A nonzero result from SHGetFolderPathW is taken as failure, and the text is emptied before
  // PathAddBackslashW runs on it.
  if (plat::SHGetFolderPathW(plat::kCsidlPersonal, folder) != 0) folder[0] = 0;
  plat::PathAddBackslashW(folder);
}

void SetDefaultSaveFolder(SettingsRecord* record) {
  // A TextBuffer of kTextCapacity characters, the size GetDefaultSaveFolder fills.
  // SetSingleRecentValue then cuts the folder to fit the 260-character list.
  TextBuffer folder = {};
  GetDefaultSaveFolder(folder);
  SetSingleRecentValue(record->save_folder, folder);
}

void SetImageIniDefaults(SettingsRecord* record) {
  record->image_pagetype = 0;
  record->image_compression = 2;
  record->image_rowsperstrip = 0;
  record->image_qfactor = 75;
  // A record code; FileCodeFromRecordCode turns it into file code 1 when it is written.
  record->image_fileformat = 1;
  record->image_imagecolor = 0;
  record->image_color2bwthreshold = 200;
  record->image_interleaved = 0;
  record->image_jpgsubsampling = 1;
  record->tiff_fax_pagenumber = 0;
  record->tiff_fax_datetime = 1;
  record->tiff_fax_orientation = 1;
  record->tiff_fax_badfaxlines = 0;
  record->tiff_fax_cleanfaxdata = 0;
  record->tiff_fax_newsubfiletype = 1;
  record->tiff_fax_forcefaxdpi = 0;
  record->tiff_fax_faxdpi = 0;
  record->tiff_fax_fillorder = 2;
  record->tiff_fax_adjustwidth = 0;
  record->tiff_fax_faxmode = 1;
  record->tiff_fax_t4options = 4;
  record->tiff_fax_t6options = 0;
  // Only the first character is cleared, and what follows in the buffer stays. FieldEqual and the
  // writers both stop at the terminator, so that leftover text is ignored.
  record->tiff_fax_software[0] = 0;
  record->tiff_fax_invertphotometric = 0;
  record->tiff_fax_adjustheight = 0;
  record->tiff_fax_lineheight = 2200;
}

void SetOrientationIniDefaults(SettingsRecord* record) {
  record->landscape_autorotate = 0;
  record->landscape_angle = 90;
}

void SetGeneralIniDefaults(SettingsRecord* record) {
  record->general_hidestsdialog = 1;
  record->general_opacity = 40;
  record->general_startdlgindex = 0;
  record->general_startsubdlgindex = 0;
  record->general_tipdlg = 0;
  record->general_sentinel = 0;
  record->general_startdocfilename = 0;
  record->general_ovrixsrvresident = 1;
  record->general_stsdialogpos[0] = 0;
  CopyBounded(record->general_sentinelfile, kTextCapacity, u"sentinel.txt");
  record->general_zip = 0;
  record->general_deletefiles = 1;
  // All four kHideUi bits: 0x10 | 0x20 | 0x40 | 0x80 = 0xF0.
  record->general_hideui = kHideUiAll;
}

void SetAppIniDefaults(SettingsRecord* record) {
  record->application_batchnumber = 1;
  record->application_enablebatchlogfile = 0;
  record->application_batchlogfile[0] = 0;
  record->application_enableapp = 0;
  record->application_rundefaultapp = 1;
  record->application_name[0] = 0;
  record->application_parameters[0] = 0;
  record->application_waitappcompletion = 0;
  record->application_apptimeoutinterval = 1;
}

void SetDocunameIniDefaults(SettingsRecord* record) {
  record->docuname_unwantedstrings[0] = 0;
  record->docuname_removepath = 1;
  record->docuname_removestrings = 0;
  record->docuname_regexmatchcase = 0;
  record->docuname_regexglobal = 0;
}

void SetTextIniDefaults(SettingsRecord* record) {
  record->text_file[0] = 0;
  record->text_enabletextout = 0;
  record->text_appending = 0;
  record->text_prefixbom = 1;
  record->text_encoding = 3;
  record->text_linebreaks = 0;
  record->text_formfeed = 1;
  record->text_suppressimage = 0;
}

void SetAdvimageIniDefaults(SettingsRecord* record) {
  record->trim_enable = 0;
  record->trim_left = 0;
  record->trim_right = 0;
  record->trim_top = 0;
  record->trim_bottom = 0;
  record->scale_enable = 0;
  record->scale_type = 1;
  // The writer gives 1.0f as " 1.0000". FieldEqual compares floats by bit pattern.
  record->scale_horizontal = 1.0f;
  record->scale_vertical = 1.0f;
  record->crop_enable = 0;
  record->crop_originx = 0;
  record->crop_originy = 0;
  record->crop_dimx = 0;
  record->crop_dimy = 0;
  record->crop_unit = 2;
  record->invert_enable = 0;
  record->transpose_enable = 0;
  record->rotate_enable = 0;
  record->rotate_angle = 90;
  record->flip_enable = 0;
  record->flip_type = 0;
}

void SetPaperIniDefaults(SettingsRecord* record) { record->paper_unit = 2; }

void SetEventIniDefaults(SettingsRecord* record) {
  record->event_enable = 1;
  record->event_startdoc[0] = 0;
  record->event_enddoc[0] = 0;
  record->event_startpage[0] = 0;
  record->event_endpage[0] = 0;
  record->event_cancelprint[0] = 0;
}

void SetMessageIniDefaults(SettingsRecord* record) {
  record->message_enable = 0;
  record->message_msgtype = 0;
  record->message_msgpost = 1;
  record->message_msgname[0] = 0;
  record->message_apptitle[0] = 0;
}

// Scans the table for the row with this record code: 5 gives 2, 3 gives 3, and a code outside 0 to
// 6, such as 9 or -1, gives 1.
int32_t FileCodeFromRecordCode(int32_t recordCode) {
  for (const FileFormatCode& code : kFileFormatCodes) {
    if (code.recordCode == recordCode) return code.fileCode;
  }
  return 1;
}

// The reverse scan, by file code, with the same fallback: 2 gives 5 and 7 gives 1.
int32_t RecordCodeFromFileCode(int32_t fileCode) {
  for (const FileFormatCode& code : kFileFormatCodes) {
    if (code.fileCode == fileCode) return code.recordCode;
  }
  return 1;
}

bool SettingsEqual(const SettingsRecord& a, const SettingsRecord& b) {
  // Defined through FirstDifferentField, so the verdict and the reported name always come from the
  // same comparisons.
  return FirstDifferentField(a, b) == nullptr;
}

const char* FirstDifferentField(const SettingsRecord& a, const SettingsRecord& b) {
  // Rows are in record order, so when save.folder and trim.left both differ the answer is
  // "save.folder"; the scan stops at the first difference.
  for (const FieldRow& row : kFields) {
    if (!FieldEqual(row, a, b)) return row.name;
  }
  return nullptr;
}

SettingsFieldSet DifferingFields(const SettingsRecord& a, const SettingsRecord& b) {
  SettingsFieldSet differing;
  // Bit i reflects kFields[i], and every row is compared with no early stop. Bits from
  // std::size(kFields) up to 127 stay false.
  for (size_t i = 0; i < std::size(kFields); ++i) differing[i] = !FieldEqual(kFields[i], a, b);
  return differing;
}
