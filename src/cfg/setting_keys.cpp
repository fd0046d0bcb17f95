// The table of setting keys and the lookup that runs a key's handler.
//
// Adding a row: write the handler next to the field or file it changes,
// declare it in that subsystem's header, and add one line below in the
// table's order: {u"section.key", u"alias or empty", Handler}. A numbered
// row spells its number as %d and receives the instance 0..9.
#include "cfg/setting_keys.h"

#include <iterator>

#include "cfg/direct_writes.h"
#include "cfg/field_handlers.h"
#include "platform/platform.h"
#include "printer/gpd_keys.h"
#include "store/event_message_keys.h"
#include "store/settings_record.h"
#include "util/text.h"

namespace {

constexpr int32_t kHighestNumber = 10;  // numbered keys run from 1 to 10

using R = SettingsRecord;

// Conversion kinds, one handler maker each (field_handlers.h).
template <auto F> constexpr SettingHandler Int = SetInteger<F>;
template <auto F> constexpr SettingHandler Byte = SetLowByte<F>;
template <auto F> constexpr SettingHandler Text = SetText<F>;
template <auto F> constexpr SettingHandler Decimal = SetDecimal<F>;
template <auto F> constexpr SettingHandler Recent = SetRecentValue<F>;

// Every key a command line may assign, in matching order: the first row whose
// key or second name equals the key (without regard to case) wins. The rows
// marked "later" are the keys of the printer device modes, e-mail,
// watermarks, printer redirection and the printer description file; each
// takes the place of its comment.
constexpr SettingKey kSettingKeys[] = {
    // printer.8.dmPaperSize       later: printer device defaults
    // printer.9.dmPaperSize       later
    // printer.8.dmPrintQuality    later
    // printer.9.dmPrintQuality    later
    // printer.9.dmColor           later
    // printer.9.dmOrientation     later
    // printer.8.dmColor           later
    // printer.8.dmOrientation     later
    {u"save.folder", u"", Recent<&R::save_folder>},
    {u"save.basefilename", u"", Recent<&R::save_basefilename>},
    {u"save.filenameindex", u"", Int<&R::save_filenameindex>},
    {u"save.filexistact", u"", Int<&R::save_filexistact>},
    {u"save.popupdialog", u"", Int<&R::save_popupdialog>},
    {u"image.fileformat", u"", HandleFileFormat},
    {u"image.imagecolor", u"", Int<&R::image_imagecolor>},
    {u"image.compression", u"", Byte<&R::image_compression>},
    {u"image.color2bwthreshold", u"", Byte<&R::image_color2bwthreshold>},
    {u"bmp.fileformat", u"", HandleFileFormat},
    {u"bmp.imagecolor", u"", Int<&R::image_imagecolor>},
    {u"bmp.compression", u"", Byte<&R::image_compression>},
    {u"tiff.fileformat", u"", HandleFileFormat},
    {u"tiff.imagecolor", u"", Int<&R::image_imagecolor>},
    {u"tiff.compression", u"", Byte<&R::image_compression>},
    {u"jpeg.fileformat", u"", HandleFileFormat},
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
    {u"general.ovrixsrvresident", u"general.ovrixsrvresident", Int<&R::general_ovrixsrvresident>},
    {u"general.zip", u"general.zip", Int<&R::general_zip>},
    {u"general.sentinelfile", u"general.sentinelfile", Text<&R::general_sentinelfile>},
    {u"general.hideui", u"general.hideui", HandleHideUi},
    {u"general.stsdialogpos", u"", HandleStsDialogPos},
    {u"general.sentineltemplate", u"", HandleSentinelTemplate},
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
    {u"copy.ini", u"", HandleCopyIni},
    {u"rotate.enable", u"", Int<&R::rotate_enable>},
    {u"rotate.angle", u"", Int<&R::rotate_angle>},
    {u"flip.enable", u"", Int<&R::flip_enable>},
    {u"flip.type", u"", Int<&R::flip_type>},
    {u"landscape.autorotate", u"", Int<&R::landscape_autorotate>},
    {u"landscape.angle", u"", Int<&R::landscape_angle>},
    {u"transpose.enable", u"", Int<&R::transpose_enable>},
    {u"event.enable", u"", HandleEventEnable},
    {u"event.startdoc", u"", HandleEventStartdoc},
    {u"event.enddoc", u"", HandleEventEnddoc},
    {u"event.startpage", u"", HandleEventStartpage},
    {u"event.endpage", u"", HandleEventEndpage},
    {u"event.cancelprint", u"", HandleEventCancelprint},
    {u"message.enable", u"", HandleMessageEnable},
    {u"message.msgpost", u"", HandleMessageMsgpost},
    {u"message.msgtype", u"", HandleMessageMsgtype},
    {u"message.apptitle", u"", HandleMessageApptitle},
    {u"message.msgname", u"", HandleMessageMsgname},
    // email.enable                later: e-mail (21 rows)
    // email.method                later
    // email.port                  later
    // email.from                  later
    // email.to                    later
    // email.cc                    later
    // email.body                  later
    // email.displayname           later
    // email.servername            later
    // email.username              later
    // email.priority              later
    // email.ssl                   later
    // email.auth                  later
    // email.encoding              later
    // email.subject               later
    // email.zip                   later
    // email.maxsize               later
    // email.deletefiles           later
    // email.profile               later
    // email.sharedsession         later
    // email.password              later
    // watermark.enable                      later: watermarks (15 rows)
    // watermark.watermark_%d.type           later
    // watermark.watermark_%d.enable         later
    // watermark.watermark_%d.displayname    later
    // watermark.watermark_%d.watermark      later
    // watermark.watermark_%d.font           later
    // watermark.watermark_%d.pagerange      later
    // watermark.watermark_%d.size           later
    // watermark.watermark_%d.opacity        later
    // watermark.watermark_%d.angle          later
    // watermark.watermark_%d.position       later
    // watermark.watermark_%d.offsetx        later
    // watermark.watermark_%d.offsety        later
    // watermark.watermark_%d.color          later
    // watermark.watermark_%d.style          later
    // printerredirection.enable             later: printer redirection (5 rows)
    // printerredirection.fit                later
    // printerredirection.copies             later
    // printerredirection.printer_%d.enable  later
    // printerredirection.printer_%d.name    later
    {u"gpd.papersize", u"", HandleGpdPaperSize},
    {u"gpd.dpi", u"", HandleGpdDpi},
    {u"gpd.color", u"", HandleGpdColor},
    {u"gpd.orientation", u"", HandleGpdOrientation},
};
// 152 once the 49 rows marked "later" are in.
static_assert(std::size(kSettingKeys) == 103);

bool HoldsPercent(const char16_t* text) {
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p == u'%') return true;
  }
  return false;
}

bool SameKey(const char16_t* a, const char16_t* b) {
  return a != nullptr && a[0] != 0 && plat::lstrcmpiW(a, b) == 0;
}

}  // namespace

// Tries the numbers in order, so the first (smallest) that fits wins.
int32_t MatchNumberedKey(const char16_t* rowKey, const char16_t* key) {
  if (rowKey == nullptr || key == nullptr || !HoldsPercent(rowKey)) return -1;
  for (int32_t n = 1; n <= kHighestNumber; ++n) {
    TextBuffer candidate;
    FormatBounded(candidate, kTextCapacity, rowKey, n);
    if (plat::lstrcmpiW(candidate, key) == 0) return n - 1;
  }
  return -1;
}

// A numbered row matches by its number only: its key spelled with the
// literal "%d" carries no instance for the handler.
bool DispatchSettingIn(const SettingKey* rows, size_t rowCount, const char16_t* key,
                       const char16_t* value) {
  if (key == nullptr || value == nullptr) return false;
  for (size_t i = 0; i < rowCount; ++i) {
    const SettingKey& row = rows[i];
    const int32_t instance = MatchNumberedKey(row.key, key);
    const bool numbered = HoldsPercent(row.key);
    const bool matches =
        instance >= 0 || (!numbered && SameKey(row.key, key)) || SameKey(row.alias, key);
    if (!matches) continue;
    if (row.handler != nullptr) row.handler(instance, value);
    return true;
  }
  return false;
}

bool DispatchSetting(const char16_t* key, const char16_t* value) {
  return DispatchSettingIn(kSettingKeys, std::size(kSettingKeys), key, value);
}

const SettingKey* SettingKeyTable(size_t* rowCount) {
  *rowCount = std::size(kSettingKeys);
  return kSettingKeys;
}
