// libFuzzer target: load and save of a printer's settings from arbitrary
// settings files. The input's pieces become the printer's files; the record
// is loaded, one field changed, and saved. Checked on every input:
//  - a loaded record and a saved record are normalised (normalising again
//    changes nothing);
//  - the fuzzed printer loads again without harm after the save;
//  - the saved record, written to a printer without files, loads back as
//    itself: every written field as written (decimals as their four-decimal
//    text reads), every field that no writer writes at its default;
//  - saving that reloaded record again and loading once more changes nothing.
//
// Input: 5 control bytes (field to change, then a 32-bit value), then the files separated by the line "#####": save.ini,
// image.ini, orientation.ini, general.ini, app.ini, docuname.ini, text.ini,
// advimage.ini, paper.ini, event.ini, message.ini. Missing pieces are missing
// files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "fuzz_machine.h"
#include "platform/emu/emu.h"
#include "machine.h"
#include "platform/platform.h"
#include "store/locations.h"
#include "store/reader_frame.h"
#include "store/settings_io.h"
#include "store/settings_record.h"
#include "util/text.h"

namespace {

using R = SettingsRecord;

constexpr char16_t kFuzzed[] = u"Fuzzed Fax";
constexpr char16_t kClean[] = u"Clean Fax";
constexpr std::string_view kSeparator = "\n#####\n";

const char16_t* const kFiles[] = {
    u"save.ini",     u"image.ini", u"orientation.ini", u"general.ini",
    u"app.ini",      u"docuname.ini", u"text.ini",     u"advimage.ini",
    u"paper.ini",    u"event.ini", u"message.ini",
};
static_assert(std::size(kFiles) == 11);

[[noreturn]] void Fail(const char* what, const char* detail) {
  std::fprintf(stderr, "settings_fuzz: %s: %s\n", what, detail != nullptr ? detail : "");
  std::abort();
}

// The machine and the two printer folders, made once for the whole run
// (fuzz_machine.h). The run cache maps each path once instead of on every
// call, and a stale answer would show as a record that does not load back.
struct Machine {
  std::string fuzzedFolder;
  std::string cleanFolder;
};

const Machine& SetUpMachine() {
  static const Machine machine = [] {
    fuzz_machine::MakeMachine("settings_fuzz");
    return Machine{fuzz_machine::PrinterHostFolder("settings_fuzz", kFuzzed),
                   fuzz_machine::PrinterHostFolder("settings_fuzz", kClean)};
  }();
  return machine;
}

using fuzz_machine::EmptyFolder;

// ---- the one change ---------------------------------------------------------

template <auto Field>
void SetNumber(R* record, uint32_t value) {
  using T = std::remove_reference_t<decltype(record->*Field)>;
  record->*Field = static_cast<T>(value);
}

// Fields read as their low 8 bits: a command line stores only those.
template <auto Field>
void SetLow8(R* record, uint32_t value) {
  record->*Field = static_cast<std::remove_reference_t<decltype(record->*Field)>>(value & 0xFF);
}

template <auto Field>
void SetFloat(R* record, uint32_t value) {
  float number;
  std::memcpy(&number, &value, sizeof number);
  record->*Field = number;
}

const char16_t* const kTexts[] = {
    u"", u"x", u"D:\\Out\\", u"C:\\Program Files\\Tool\\tool.exe", u"\"quoted\"", u"a=b",
    u"Caf\u00e9 \u65e5\u672c", u"[%DocName]_%d", u"trailing\\",
};

template <auto Field,
          size_t Capacity = std::extent_v<std::remove_reference_t<decltype(std::declval<R&>().*Field)>>>
void SetText(R* record, uint32_t value) {
  CopyBounded(record->*Field, Capacity, kTexts[value % std::size(kTexts)]);
}

void SetFolder(R* record, uint32_t value) {
  SetSingleRecentValue(record->save_folder, value % 2 == 0 ? u"D:\\Faxes\\" : u"E:\\");
}
void SetBaseName(R* record, uint32_t value) {
  SetSingleRecentValue(record->save_basefilename, value % 2 == 0 ? u"Fax" : u"[%DocName]");
}

using Change = void (*)(R* record, uint32_t value);
const Change kChanges[] = {
    SetNumber<&R::save_popupdialog>,       SetFolder,
    SetBaseName,                            SetNumber<&R::save_filenameindex>,
    SetNumber<&R::save_filexistact>,        SetNumber<&R::image_fileformat>,
    SetNumber<&R::image_imagecolor>,        SetLow8<&R::image_compression>,
    SetLow8<&R::image_pagetype>,            SetLow8<&R::image_rowsperstrip>,
    SetLow8<&R::image_qfactor>,             SetLow8<&R::image_color2bwthreshold>,
    SetNumber<&R::tiff_fax_faxdpi>,         SetNumber<&R::tiff_fax_lineheight>,
    SetText<&R::tiff_fax_software>,         SetNumber<&R::general_hidestsdialog>,
    SetLow8<&R::general_opacity>,           SetLow8<&R::general_startsubdlgindex>,
    SetText<&R::general_sentinelfile>,      SetLow8<&R::general_zip>,
    SetText<&R::application_name, kReadTextCapacity>,
    SetNumber<&R::application_apptimeoutinterval>,
    SetText<&R::text_file, kReadTextCapacity>,
    SetNumber<&R::text_encoding>,           SetText<&R::docuname_unwantedstrings>,
    SetNumber<&R::docuname_removepath>,     SetNumber<&R::trim_left>,
    SetNumber<&R::scale_type>,              SetFloat<&R::scale_horizontal>,
    SetFloat<&R::scale_vertical>,           SetLow8<&R::crop_unit>,
    SetNumber<&R::rotate_angle>,            SetNumber<&R::flip_type>,
    SetNumber<&R::landscape_autorotate>,    SetNumber<&R::landscape_angle>,
    SetNumber<&R::paper_unit>,
};

// ---- expectations -------------------------------------------------------------

void RequireNormalised(const R& record, const char* when) {
  R again = record;
  NormaliseSettings(&again);
  if (!SettingsEqual(again, record)) Fail(when, FirstDifferentField(again, record));
}

// What a decimal becomes once written with "%7.4f" and read back.
float WrittenDecimal(float value) {
  TextBuffer text;
  FormatBounded(text, kTextCapacity, u"%7.4f", static_cast<double>(value));
  TrimBlanks(text);
  return ParseDecimalValue(text);
}

// The record a printer without files loads after saving `saved`: no writer
// writes the fields below, so they keep the loaded defaults.
R ExpectedFromCleanSave(const R& saved, const R& defaults) {
  R expected = saved;
  auto keep = [&](auto field) { expected.*field = defaults.*field; };
  keep(&R::image_interleaved);
  keep(&R::image_jpgsubsampling);
  keep(&R::tiff_fax_faxmode);
  keep(&R::tiff_fax_t6options);
  keep(&R::tiff_fax_newsubfiletype);
  keep(&R::tiff_fax_orientation);
  keep(&R::tiff_fax_badfaxlines);
  keep(&R::tiff_fax_cleanfaxdata);
  keep(&R::tiff_fax_invertphotometric);
  keep(&R::general_hideui);
  keep(&R::general_deletefiles);
  keep(&R::application_batchnumber);
  keep(&R::application_enablebatchlogfile);
  keep(&R::docuname_regexmatchcase);
  keep(&R::docuname_regexglobal);
  keep(&R::watermark_enable);
  keep(&R::email_enable);
  keep(&R::printerredirection_enable);
  keep(&R::event_enable);
  keep(&R::message_enable);
  keep(&R::message_msgpost);
  keep(&R::message_msgtype);
  std::memcpy(expected.general_stsdialogpos, defaults.general_stsdialogpos,
              sizeof expected.general_stsdialogpos);
  for (auto text : {&R::application_batchlogfile, &R::message_apptitle, &R::message_msgname,
                    &R::event_startdoc, &R::event_enddoc, &R::event_startpage, &R::event_endpage,
                    &R::event_cancelprint}) {
    std::memcpy(expected.*text, defaults.*text, sizeof(expected.*text));
  }
  expected.scale_horizontal = WrittenDecimal(saved.scale_horizontal);
  expected.scale_vertical = WrittenDecimal(saved.scale_vertical);
  if (expected.general_hideui == kHideUiAll) expected.save_popupdialog = 2;
  NormaliseSettings(&expected);
  return expected;
}

void RequireEqual(const R& actual, const R& expected, const char* when) {
  const char* field = FirstDifferentField(actual, expected);
  if (field != nullptr) Fail(when, field);
}

void PlaceFiles(const std::string& folder, std::string_view data) {
  for (const char16_t* file : kFiles) {
    if (data.empty()) break;
    const size_t end = data.find(kSeparator);
    const std::string_view piece = data.substr(0, end);
    const std::string host = folder + "/" + emu::ToUtf8(file);
    if (!emu::WriteWholeFile(host, std::string(piece))) Fail("write", host.c_str());
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + kSeparator.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const Machine& machine = SetUpMachine();
  const std::string& fuzzedFolder = machine.fuzzedFolder;
  const std::string& cleanFolder = machine.cleanFolder;
  EmptyFolder(fuzzedFolder);
  EmptyFolder(cleanFolder);
  PlaceFiles(fuzzedFolder, std::string_view(reinterpret_cast<const char*>(data) + 5, size - 5));

  R record;
  LoadSettings(kFuzzed, &record, nullptr);
  RequireNormalised(record, "loaded record not normalised");

  uint32_t value;
  std::memcpy(&value, data + 1, sizeof value);
  kChanges[data[0] % std::size(kChanges)](&record, value);
  SaveSettings(kFuzzed, &record, nullptr);
  RequireNormalised(record, "saved record not normalised");

  R reloaded;
  LoadSettings(kFuzzed, &reloaded, nullptr);
  RequireNormalised(reloaded, "reloaded record not normalised");

  // A printer without files loads the same defaults every time.
  static const R defaults = [&] {
    R loaded;
    LoadSettings(kClean, &loaded, nullptr);
    EmptyFolder(cleanFolder);
    return loaded;
  }();
  SaveSettings(kClean, &record, nullptr);
  R clean;
  LoadSettings(kClean, &clean, nullptr);
  RequireEqual(clean, ExpectedFromCleanSave(record, defaults), "clean save does not load back");

  R again = clean;
  SaveSettings(kClean, &again, nullptr);
  R third;
  LoadSettings(kClean, &third, nullptr);
  RequireEqual(third, clean, "second save of a clean printer changes the record");
  return 0;
}
