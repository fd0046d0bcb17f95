// The table of setting keys and the lookup that runs a key's handler.
//
// Adding a key touches more than this table (the row count below, the
// record field with its field-list entry, default, reader, writer and
// normalisation, the key reference, the test tables): follow the checklist
// in docs/adding-a-key.md. A row is {u"section.key", u"alias or empty",
// Handler}; a numbered row spells its number as %d and receives the
// instance 0..9.
#include "cfg/setting_keys.h"

#include <iterator>

#include "cfg/direct_writes.h"
#include "cfg/feature_readers.h"
#include "cfg/field_handlers.h"
#include "cfg/printer_readers.h"
#include "cfg/run_record.h"
#include "features/email_settings.h"
#include "features/printer_redirection.h"
#include "features/watermarks.h"
#include "platform/platform.h"
#include "printer/device_defaults.h"
#include "printer/gpd_keys.h"
#include "store/event_message_keys.h"
#include "store/settings_record.h"
#include "util/run_report.h"
#include "util/text.h"

namespace {

using R = SettingsRecord;

// Conversion kinds, one handler maker each (field_handlers.h); the value is
// read back from the field as the report names it stored.
template <auto F>
constexpr SettingAccess Int = {SetInteger<F>, ReadRecord<NumberStoredOtherwise<F>>, true, true};
// Same read-back and both trailing flags as Int; only the handler differs, SetLowByte in place of
// SetInteger.
template <auto F>
constexpr SettingAccess Byte = {SetLowByte<F>, ReadRecord<NumberStoredOtherwise<F>>, true, true};
// Stored whole, but the file's reader keeps its low 8 bits: a load after the
// save may read another number, so these keys are not saved in a stretch.
template <auto F>
constexpr SettingAccess IntReadAsByte = {SetInteger<F>, ReadRecord<NumberStoredOtherwise<F>>, true};
// Carries only the third flag, like IntReadAsByte above, so text keys lack the fourth flag that
// Int and Byte rows set.
template <auto F>
constexpr SettingAccess Text = {SetText<F>, ReadRecord<TextStoredOtherwise<F>>, true};
// Stored through SetDecimal and read back with DecimalStoredOtherwise, so the report shows the
// field as a decimal rather than a whole number.
template <auto F>
constexpr SettingAccess Decimal = {SetDecimal<F>, ReadRecord<DecimalStoredOtherwise<F>>, true};
// Written by SetRecentValue but read back as plain text, the same way Text rows are.
template <auto F>
constexpr SettingAccess Recent = {SetRecentValue<F>, ReadRecord<TextStoredOtherwise<F>>, true};

// E-mail keys: load the e-mail record, change one field, write it at once.
using E = EmailRecord;
// E-mail rows give only a handler and a reader; the flags the settings-record kinds set are left
// out.
template <auto F>
constexpr SettingAccess EmailInt = {SetEmailInteger<F>, ReadEmailInteger<F>};
template <auto F>
constexpr SettingAccess EmailText = {SetEmailText<F>, ReadEmailText<F>};

// Every key a command line may assign, in matching order: the first row whose
// key or second name equals the key (without regard to case) wins.
constexpr SettingKey kSettingKeys[] = {
    {u"printer.8.dmPaperSize", u"", HandlePrinterWidePaperSize, ReadPrinterWidePaperSize},
    {u"printer.9.dmPaperSize", u"", HandleUserPaperSize, ReadUserPaperSize},
    {u"printer.8.dmPrintQuality", u"", HandlePrinterWidePrintQuality, ReadPrinterWidePrintQuality},
    {u"printer.9.dmPrintQuality", u"", HandleUserPrintQuality, ReadUserPrintQuality},
    {u"printer.9.dmColor", u"", HandleUserColor, ReadUserColor},
    {u"printer.9.dmOrientation", u"", HandleUserOrientation, ReadUserOrientation},
    {u"printer.8.dmColor", u"", HandlePrinterWideColor, ReadPrinterWideColor},
    {u"printer.8.dmOrientation", u"", HandlePrinterWideOrientation, ReadPrinterWideOrientation},
    {u"save.folder", u"", {HandleSaveFolder, ReadSaveFolder, true}},
    {u"save.basefilename", u"", Recent<&R::save_basefilename>},
    {u"save.filenameindex", u"", Int<&R::save_filenameindex>},
    {u"save.filexistact", u"", Int<&R::save_filexistact>},
    {u"save.popupdialog", u"", Int<&R::save_popupdialog>},
    {u"image.fileformat", u"", {HandleFileFormat, ReadFileFormat, true}},
    {u"image.imagecolor", u"", Int<&R::image_imagecolor>},
    {u"image.compression", u"", Byte<&R::image_compression>},
    {u"image.color2bwthreshold", u"", Byte<&R::image_color2bwthreshold>},
    {u"bmp.fileformat", u"", {HandleFileFormat, ReadFileFormat, true}},
    {u"bmp.imagecolor", u"", Int<&R::image_imagecolor>},
    {u"bmp.compression", u"", Byte<&R::image_compression>},
    {u"tiff.fileformat", u"", {HandleFileFormat, ReadFileFormat, true}},
    {u"tiff.imagecolor", u"", Int<&R::image_imagecolor>},
    {u"tiff.compression", u"", Byte<&R::image_compression>},
    {u"jpeg.fileformat", u"", {HandleFileFormat, ReadFileFormat, true}},
    {u"jpeg.imagecolor", u"", Int<&R::image_imagecolor>},
    {u"jpeg.compression", u"", Byte<&R::image_compression>},
    {u"image.pagetype", u"", Byte<&R::image_pagetype>},
    {u"image.rowsperstrip", u"", Byte<&R::image_rowsperstrip>},
    {u"image.qfactor", u"", Byte<&R::image_qfactor>},
    {u"tiff.pagetype", u"", Byte<&R::image_pagetype>},
    {u"tiff.rowsperstrip", u"", Byte<&R::image_rowsperstrip>},
    {u"tiff.qfactor", u"", Byte<&R::image_qfactor>},
    {u"jpeg.qfactor", u"", Byte<&R::image_qfactor>},
    {u"tiff-fax.fillorder", u"", Int<&R::tiff_fax_fillorder>},
    {u"tiff-fax.forcefaxdpi", u"", Int<&R::tiff_fax_forcefaxdpi>},
    {u"tiff-fax.faxdpi", u"", Int<&R::tiff_fax_faxdpi>},
    {u"tiff-fax.adjustwidth", u"", Int<&R::tiff_fax_adjustwidth>},
    {u"tiff-fax.t4options", u"", Int<&R::tiff_fax_t4options>},
    {u"tiff-fax.pagenumber", u"", Int<&R::tiff_fax_pagenumber>},
    {u"tiff-fax.datetime", u"", Int<&R::tiff_fax_datetime>},
    {u"tiff-fax.software", u"", Text<&R::tiff_fax_software>},
    {u"tiff-fax.adjustheight", u"", Int<&R::tiff_fax_adjustheight>},
    {u"tiff-fax.lineheight", u"", Int<&R::tiff_fax_lineheight>},
    {u"general.hidestsdialog", u"", Int<&R::general_hidestsdialog>},
    {u"general.stsdlgtransparency", u"general.opacity", Byte<&R::general_opacity>},
    {u"general.startdlgindex", u"", Byte<&R::general_startdlgindex>},
    {u"general.startsubdlgindex", u"", Int<&R::general_startsubdlgindex>},
    {u"general.tipdlg", u"", Int<&R::general_tipdlg>},
    {u"general.sentinel", u"", Int<&R::general_sentinel>},
    {u"general.bStartDocFolder", u"general.startdocfilename", Int<&R::general_startdocfilename>},
    // These four rows name their own key again as second name; matching the
    // same name twice is harmless, and the key reference lists them so.
    {u"general.ovrixsrvresident", u"general.ovrixsrvresident", Int<&R::general_ovrixsrvresident>},
    {u"general.zip", u"general.zip", IntReadAsByte<&R::general_zip>},
    {u"general.sentinelfile", u"general.sentinelfile", Text<&R::general_sentinelfile>},
    {u"general.hideui", u"general.hideui", HandleHideUi, ReadHideUi},
    {u"general.stsdialogpos", u"", HandleStsDialogPos, ReadStsDialogPos},
    {u"general.sentineltemplate", u"", HandleSentinelTemplate, ReadSentinelTemplate},
    {u"docuname.removepath", u"", Int<&R::docuname_removepath>},
    {u"docuname.removestrings", u"", Int<&R::docuname_removestrings>},
    {u"docuname.unwantedstrings", u"", Text<&R::docuname_unwantedstrings>},
    {u"app.name", u"", Text<&R::application_name>},
    {u"app.parameters", u"", Text<&R::application_parameters>},
    {u"app.enableapp", u"", Int<&R::application_enableapp>},
    {u"app.rundefaultapp", u"", Int<&R::application_rundefaultapp>},
    {u"app.waitappcompletion", u"", Int<&R::application_waitappcompletion>},
    {u"app.apptimeoutinterval", u"", Int<&R::application_apptimeoutinterval>},
    {u"text.file", u"", Text<&R::text_file>},
    {u"text.suppressimage", u"", Int<&R::text_suppressimage>},
    {u"text.enabletextout", u"", Int<&R::text_enabletextout>},
    {u"text.appending", u"", Int<&R::text_appending>},
    {u"text.prefixbom", u"", Int<&R::text_prefixbom>},
    {u"text.encoding", u"", Int<&R::text_encoding>},
    {u"text.linebreaks", u"", Int<&R::text_linebreaks>},
    {u"text.formfeed", u"", Int<&R::text_formfeed>},
    {u"crop.enable", u"", Int<&R::crop_enable>},
    {u"crop.originx", u"", Int<&R::crop_originx>},
    {u"crop.originy", u"", Int<&R::crop_originy>},
    {u"crop.dimx", u"", Int<&R::crop_dimx>},
    {u"crop.dimy", u"", Int<&R::crop_dimy>},
    {u"scaling.enable", u"", Int<&R::scale_enable>},
    {u"scaling.type", u"", Int<&R::scale_type>},
    {u"scaling.horizontal", u"", Decimal<&R::scale_horizontal>},
    {u"scaling.vertical", u"", Decimal<&R::scale_vertical>},
    {u"trim.enable", u"", Int<&R::trim_enable>},
    {u"trim.left", u"", Int<&R::trim_left>},
    {u"trim.right", u"", Int<&R::trim_right>},
    {u"trim.top", u"", Int<&R::trim_top>},
    {u"trim.bottom", u"", Int<&R::trim_bottom>},
    {u"invert.enable", u"", Int<&R::invert_enable>},
    {u"copy.ini", u"", HandleCopyIni, ReadNoValue},
    {u"rotate.enable", u"", Int<&R::rotate_enable>},
    {u"rotate.angle", u"", Int<&R::rotate_angle>},
    {u"flip.enable", u"", Int<&R::flip_enable>},
    {u"flip.type", u"", Int<&R::flip_type>},
    {u"landscape.autorotate", u"", Int<&R::landscape_autorotate>},
    {u"landscape.angle", u"", Int<&R::landscape_angle>},
    {u"transpose.enable", u"", Int<&R::transpose_enable>},
    {u"event.enable", u"", HandleEventEnable, ReadEventEnable},
    {u"event.startdoc", u"", HandleEventStartdoc, ReadEventStartdoc},
    {u"event.enddoc", u"", HandleEventEnddoc, ReadEventEnddoc},
    {u"event.startpage", u"", HandleEventStartpage, ReadEventStartpage},
    {u"event.endpage", u"", HandleEventEndpage, ReadEventEndpage},
    {u"event.cancelprint", u"", HandleEventCancelprint, ReadEventCancelprint},
    {u"message.enable", u"", HandleMessageEnable, ReadMessageEnable},
    {u"message.msgpost", u"", HandleMessageMsgpost, ReadMessageMsgpost},
    {u"message.msgtype", u"", HandleMessageMsgtype, ReadMessageMsgtype},
    {u"message.apptitle", u"", HandleMessageApptitle, ReadMessageApptitle},
    {u"message.msgname", u"", HandleMessageMsgname, ReadMessageMsgname},
    {u"email.enable", u"", EmailInt<&E::enable>},
    {u"email.method", u"", EmailInt<&E::method>},
    {u"email.port", u"", EmailInt<&E::port>},
    {u"email.from", u"", EmailText<&E::from>},
    {u"email.to", u"", EmailText<&E::to>},
    {u"email.cc", u"", EmailText<&E::cc>},
    {u"email.body", u"", HandleEmailBody, ReadEmailBody},
    {u"email.displayname", u"", EmailText<&E::displayname>},
    {u"email.servername", u"", EmailText<&E::servername>},
    {u"email.username", u"", EmailText<&E::username>},
    {u"email.priority", u"", EmailInt<&E::priority>},
    {u"email.ssl", u"", EmailInt<&E::ssl>},
    {u"email.auth", u"", EmailInt<&E::auth>},
    {u"email.encoding", u"", EmailInt<&E::encoding>},
    {u"email.subject", u"", EmailText<&E::subject>},
    {u"email.zip", u"", EmailInt<&E::zip>},
    {u"email.maxsize", u"", HandleEmailMaxSize, ReadEmailInteger<&E::maxsize>},
    {u"email.deletefiles", u"", EmailInt<&E::deletefiles>},
    {u"email.profile", u"", EmailText<&E::profile>},
    {u"email.sharedsession", u"", EmailInt<&E::sharedsession>},
    {u"email.password", u"", HandleEmailPassword, ReadEmailPassword},
    {u"watermark.enable", u"", HandleWatermarkEnable, ReadWatermarkEnable},
    {u"watermark.watermark_%d.type", u"", HandleWatermarkEntryType, ReadWatermarkEntryType},
    {u"watermark.watermark_%d.enable", u"", HandleWatermarkEntryEnable, ReadWatermarkEntryEnable},
    {u"watermark.watermark_%d.displayname", u"", HandleWatermarkEntryDisplayName,
     ReadWatermarkEntryDisplayName},
    {u"watermark.watermark_%d.watermark", u"", HandleWatermarkEntryWatermark,
     ReadWatermarkEntryWatermark},
    {u"watermark.watermark_%d.font", u"", HandleWatermarkEntryFont, ReadWatermarkEntryFont},
    {u"watermark.watermark_%d.pagerange", u"", HandleWatermarkEntryPageRange,
     ReadWatermarkEntryPageRange},
    {u"watermark.watermark_%d.size", u"", HandleWatermarkEntrySize, ReadWatermarkEntrySize},
    {u"watermark.watermark_%d.opacity", u"", HandleWatermarkEntryOpacity,
     ReadWatermarkEntryOpacity},
    {u"watermark.watermark_%d.angle", u"", HandleWatermarkEntryAngle, ReadWatermarkEntryAngle},
    {u"watermark.watermark_%d.position", u"", HandleWatermarkEntryPosition,
     ReadWatermarkEntryPosition},
    {u"watermark.watermark_%d.offsetx", u"", HandleWatermarkEntryOffsetX,
     ReadWatermarkEntryOffsetX},
    {u"watermark.watermark_%d.offsety", u"", HandleWatermarkEntryOffsetY,
     ReadWatermarkEntryOffsetY},
    {u"watermark.watermark_%d.color", u"", HandleWatermarkEntryColor, ReadWatermarkEntryColor},
    {u"watermark.watermark_%d.style", u"", HandleWatermarkEntryStyle, ReadWatermarkEntryStyle},
    {u"printerredirection.enable", u"", HandleRedirectionEnable, ReadRedirectionEnable},
    {u"printerredirection.fit", u"", HandleRedirectionFit, ReadRedirectionFit},
    {u"printerredirection.copies", u"", HandleRedirectionCopies, ReadRedirectionCopies},
    {u"printerredirection.printer_%d.enable", u"", HandleRedirectionTargetEnable,
     ReadRedirectionTargetEnable},
    {u"printerredirection.printer_%d.name", u"", HandleRedirectionTargetName,
     ReadRedirectionTargetName},
    {u"gpd.papersize", u"", HandleGpdPaperSize, ReadGpdPaperSize},
    {u"gpd.dpi", u"", HandleGpdDpi, ReadGpdDpi},
    {u"gpd.color", u"", HandleGpdColor, ReadGpdColor},
    {u"gpd.orientation", u"", HandleGpdOrientation, ReadGpdOrientation},
};

// Any '%' anywhere marks a row key as numbered; an empty text holds none.
bool HoldsPercent(const char16_t* text) {
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p == u'%') return true;
  }
  return false;
}

// A null or empty a never matches, so the empty second names of most rows never match any key, the
// empty key included. The comparison ignores case: "IMAGE.QFACTOR" matches "image.qfactor".
bool SameKey(const char16_t* a, const char16_t* b) {
  return a != nullptr && a[0] != 0 && plat::lstrcmpiW(a, b) == 0;
}

}  // namespace

// A null row key counts as not numbered.
bool IsNumberedKey(const char16_t* rowKey) { return rowKey != nullptr && HoldsPercent(rowKey); }

// Tries the numbers in order, so the first (smallest) that fits wins.
int32_t MatchNumberedKey(const char16_t* rowKey, const char16_t* key) {
  // The row key is used as the format, with n from 1 to kHighestKeyNumber, and the result is
  // zero-based. For "watermark.watermark_%d.type" and "Watermark.Watermark_3.Type", n=3 formats
  // "watermark.watermark_3.type", which matches, so 2 is returned. "watermark_0" and
  // "watermark_03" never match, since n starts at 1 and %d writes no leading zero.
  if (rowKey == nullptr || key == nullptr || !HoldsPercent(rowKey)) return -1;
  for (int32_t n = 1; n <= kHighestKeyNumber; ++n) {
    // A fresh buffer each pass, so no text is left over from the last number.
    TextBuffer candidate;
    FormatBounded(candidate, kTextCapacity, rowKey, n);
    if (plat::lstrcmpiW(candidate, key) == 0) return n - 1;
  }
  // -1 when no number in the range fits, or the key was null or the row plain.
  return -1;
}

// A numbered row matches by its number only: its key spelled with the
// literal "%d" carries no instance for the handler.
int32_t FindSettingRowIn(const SettingKey* rows, size_t rowCount, const char16_t* key,
                         int32_t* instance) {
  *instance = -1;
  // A null key finds no row and leaves the instance at -1.
  if (key == nullptr) return -1;
  for (size_t i = 0; i < rowCount; ++i) {
    const SettingKey& row = rows[i];
    *instance = MatchNumberedKey(row.key, key);
    const bool numbered = HoldsPercent(row.key);
    // The first row that matches wins, so table order decides between rows. A plain row matches by
    // its key, a numbered row only by a number, and any row by a non-empty second name.
    // "general.opacity" thus finds the general.stsdlgtransparency row.
    if (*instance >= 0 || (!numbered && SameKey(row.key, key)) || SameKey(row.alias, key))
      return static_cast<int32_t>(i);
  }
  *instance = -1;
  return -1;
}

// The index is zero-based into kSettingKeys, -1 when no row matches.
int32_t FindSettingRow(const char16_t* key, int32_t* instance) {
  return FindSettingRowIn(kSettingKeys, std::size(kSettingKeys), key, instance);
}

// The outcome is reset first, so every false return and a row without a handler leave the default
// outcome. A null key or value returns false with no line in the report; an unknown key returns
// false with one.
bool DispatchSettingIn(KeyContext& context, const SettingKey* rows, size_t rowCount,
                       const char16_t* key, const char16_t* value, KeyOutcome* outcome) {
  *outcome = KeyOutcome{};
  if (key == nullptr || value == nullptr) return false;
  int32_t instance = -1;
  const int32_t found = FindSettingRowIn(rows, rowCount, key, &instance);
  if (found < 0) {
    ReportLine(&context.report, u"key \"%s\" matches no setting", key);
    return false;
  }
  const SettingKey& row = rows[found];
  // The report counts rows from 1: a key matching the first row, printer.8.dmPaperSize, is
  // reported as row 1, with the row's own key spelled as in the table, "%d" included.
  ReportLine(&context.report, u"key \"%s\": row %u, \"%s\"", key, static_cast<uint32_t>(found + 1),
             row.key);
  // The handler gets the zero-based instance for numbered rows and -1 for the others. A row whose
  // handler is null still counts as found and returns true.
  if (row.handler != nullptr) *outcome = row.handler(context, instance, value);
  return true;
}

// DispatchSettingIn over the built-in table; false only for a null key or value or a key that
// matches no row.
bool DispatchSetting(KeyContext& context, const char16_t* key, const char16_t* value,
                     KeyOutcome* outcome) {
  return DispatchSettingIn(context, kSettingKeys, std::size(kSettingKeys), key, value, outcome);
}

// The same table and row count the lookups use, in matching order.
const SettingKey* SettingKeyTable(size_t* rowCount) {
  *rowCount = std::size(kSettingKeys);
  return kSettingKeys;
}

// name must have room for kTextCapacity units. A negative instance copies the key as the table
// spells it, "%d" kept; otherwise the number is instance + 1, the inverse of MatchNumberedKey, so
// instance 2 of "watermark.watermark_%d.type" gives "watermark.watermark_3.type".
void SettingKeyName(const SettingKey& row, int32_t instance, char16_t* name) {
  if (instance < 0) {
    CopyBounded(name, kTextCapacity, row.key);
  } else {
    FormatBounded(name, kTextCapacity, row.key, instance + 1);
  }
}
