// Load and save of the settings record. The load reads every file the record
// draws on, in a fixed order, and normalises; the save rewrites a core file
// only when it is missing or when reading it again would not give the record
// back, except orientation.ini, which every save writes.
#include "store/settings_io.h"

#include <iterator>

#include "platform/platform.h"
#include "store/key_context.h"
#include "store/locations.h"
#include "store/settings_readers.h"
#include "store/settings_writers.h"
#include "util/files.h"
#include "util/read_guard.h"
#include "util/run_report.h"
#include "util/text.h"

namespace {

using Reader = bool (*)(const char16_t* path, SettingsRecord* record);
using Writer = bool (*)(const char16_t* path, const SettingsRecord& record);

bool ReadWatermarkFlag(const char16_t* path, SettingsRecord* record) {
  return ReadEnableFlag(path, u"watermark", &record->watermark_enable);
}
bool ReadEmailFlag(const char16_t* path, SettingsRecord* record) {
  return ReadEnableFlag(path, u"email", &record->email_enable);
}
bool ReadRedirectionFlag(const char16_t* path, SettingsRecord* record) {
  return ReadEnableFlag(path, u"printerredirection", &record->printerredirection_enable);
}

struct LoadRow {
  const char16_t* file;
  Reader read;
  bool releaseReadOnly;
};

constexpr LoadRow kLoadRows[] = {
    {u"save.ini", ReadSaveIni, true},
    {u"image.ini", ReadImageIni, true},
    {u"orientation.ini", ReadOrientationIni, true},
    {u"general.ini", ReadGeneralIni, true},
    {u"app.ini", ReadAppIni, true},
    {u"docuname.ini", ReadDocunameIni, true},
    {u"text.ini", ReadTextIni, true},
    {u"advimage.ini", ReadAdvimageIni, true},
    {u"paper.ini", ReadPaperIni, true},
    {u"watermark.ini", ReadWatermarkFlag, true},
    {u"email.ini", ReadEmailFlag, true},
    {u"printerredirection.ini", ReadRedirectionFlag, true},
    {u"event.ini", ReadEventIni, false},
    {u"message.ini", ReadMessageIni, false},
};
static_assert(std::size(kLoadRows) == 14);

struct SaveRow {
  const char16_t* file;
  Reader read;  // nullptr: written on every save
  Writer write;
};

// orientation.ini is written without comparing; paper.ini comes last.
constexpr SaveRow kSaveRows[] = {
    {u"save.ini", ReadSaveIni, WriteSaveIni},
    {u"image.ini", ReadImageIni, WriteImageIni},
    {u"general.ini", ReadGeneralIni, WriteGeneralIni},
    {u"app.ini", ReadAppIni, WriteAppIni},
    {u"text.ini", ReadTextIni, WriteTextIni},
    {u"docuname.ini", ReadDocunameIni, WriteDocunameIni},
    {u"advimage.ini", ReadAdvimageIni, WriteAdvimageIni},
    {u"orientation.ini", nullptr, WriteOrientationIni},
    {u"paper.ini", ReadPaperIni, WritePaperIni},
};
static_assert(std::size(kSaveRows) == 9);

// True when the file is missing or reading it over a copy of the record
// changes the copy; the copy is not normalised. A read that fails counts as
// a difference: the record, which the load read from the file, is written.
bool FileDiffers(const char16_t* path, Reader read, const SettingsRecord& record) {
  if (!FileExists(path)) return true;
  SettingsRecord reread = record;
  if (!read(path, &reread)) return true;
  return !SettingsEqual(reread, record);
}

}  // namespace

// Each file is read with a guard held open over its reads, so that no other
// program can take it for itself in between; a file the guard or one of the
// reads found unreadable still gives its defaults to the record, and is
// marked so that the save leaves it alone.
namespace {

enum class LoadMode : uint8_t { kForRun, kReadOnly };

// The file a row is read from: the printer's, or for a read-only load of a
// missing file, the install folder's default copy that a run would seed it
// from.
void SourceOfRow(const char16_t* path, LoadMode mode, char16_t* source) {
  if (mode == LoadMode::kReadOnly && path[0] != 0 && !FileExists(path) &&
      GetDefaultCopyPath(path, source)) {
    return;
  }
  CopyBounded(source, kTextCapacity, path);
}

void LoadRows(const char16_t* printerName, SettingsRecord* record, UnreadableFiles* unreadable,
              LoadMode mode, SettingsRecord* asRead) {
  ClearSettings(record);
  TextBuffer folder;
  GetPrinterFolder(printerName, kLoadRows[0].file, folder);
  for (const LoadRow& row : kLoadRows) {
    TextBuffer path;
    JoinPrinterFile(folder, row.file, path);
    if (row.releaseReadOnly && mode == LoadMode::kForRun) ReleaseReadOnly(path);
    TextBuffer source;
    SourceOfRow(path, mode, source);
    ReadGuard guard;
    const FileRead state = OpenReadGuard(source, &guard);
    const bool read = row.read(source, record);
    const uint32_t readError = read ? 0 : plat::GetLastError();
    CloseReadGuard(&guard);
    // No path: the printer folder could not be made, so the defaults stand
    // for a file that was not seen.
    if ((path[0] == 0 || state == FileRead::kUnreadable || !read) && unreadable != nullptr)
      MarkUnreadable(unreadable, row.file,
                     state == FileRead::kUnreadable ? guard.error : readError);
  }
  if (asRead != nullptr) *asRead = *record;
  SettleLoadedSettings(record);
}

}  // namespace

// With all four parts hidden (also when general.ini has no hideui key),
// save.popupdialog is 2 whatever save.ini says.
void SettleLoadedSettings(SettingsRecord* record) {
  if (record->general_hideui == kHideUiAll) record->save_popupdialog = 2;
  NormaliseSettings(record);
}

void LoadSettings(const char16_t* printerName, SettingsRecord* record, UnreadableFiles* unreadable,
                  SettingsRecord* asRead) {
  LoadRows(printerName, record, unreadable, LoadMode::kForRun, asRead);
}

void ReadStoredSettings(const char16_t* printerName, SettingsRecord* record,
                        UnreadableFiles* unreadable) {
  LoadRows(printerName, record, unreadable, LoadMode::kReadOnly, nullptr);
}

void ObserveSettingsFiles(const char16_t* printerName, RunReport* report) {
  if (report == nullptr || !report->active) return;
  TextBuffer folder;
  GetPrinterFolder(printerName, kLoadRows[0].file, folder);
  for (const LoadRow& row : kLoadRows) {
    TextBuffer path;
    JoinPrinterFile(folder, row.file, path);
    ObserveFile(report, path);
  }
}

void SaveSettings(const char16_t* printerName, SettingsRecord* record,
                  const UnreadableFiles* unreadable, RunReport* report) {
  NormaliseSettings(record);
  TextBuffer folder;
  GetPrinterFolder(printerName, kSaveRows[0].file, folder);
  for (const SaveRow& row : kSaveRows) {
    TextBuffer path;
    JoinPrinterFile(folder, row.file, path);
    if (path[0] == 0) {
      ReportNoPrinterFile(report, printerName, row.file);
      break;  // the same for every file of the printer
    }
    if (IsUnreadable(unreadable, row.file)) {
      ReportUnreadFile(report, path, UnreadableError(unreadable, row.file));
      continue;
    }
    if (row.read == nullptr || FileDiffers(path, row.read, *record)) {
      WatchFile(report, path);
      ReportedCall(report, row.write(path, *record), u"WritePrivateProfileString", path);
    } else {
      ReportLine(report, u"left %s alone: it holds these settings already", path);
    }
  }
}
