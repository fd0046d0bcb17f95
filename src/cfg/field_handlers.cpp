// The setting-key handlers that are not plain field copies: the decimal
// conversion shared by the scaling keys, the image file-format code, the save
// folder in the form the load gives it, and the copy.ini key that turns the
// save off.
#include "cfg/field_handlers.h"

#include <cfloat>
#include <iterator>

#include "platform/platform.h"

namespace {

constexpr int kAnsiCapacity = 260;  // bytes of the value as 8-bit text

}  // namespace

// The value goes through the system code page as the number parser reads
// 8-bit text; a value that does not convert reads as no number. Magnitudes
// beyond the float range are held at the largest float, so the number still
// survives being written and read back as text.
float DecimalSettingValue(const char16_t* value) {
  char ansi[kAnsiCapacity] = {};
  if (plat::WideCharToMultiByte(plat::kCpAcp, value, -1, ansi, kAnsiCapacity) == 0) {
    ansi[0] = 0;
  }
  ansi[kAnsiCapacity - 1] = 0;
  const double number = ParseDecimal(ansi);
  if (number > FLT_MAX) return FLT_MAX;
  if (number < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(number);
}

namespace {

// The file code the record's code is written as, which a later run reads.
bool FileCodeStoredOtherwise(const SettingsRecord& settings, const char16_t* asked,
                             char16_t* stored) {
  const int32_t code = FileCodeFromRecordCode(settings.image_fileformat);
  FormatBounded(stored, kTextCapacity, u"%d", code);
  return code != ParseInteger(asked) || !TextEquals(stored, asked);
}

}  // namespace

void HandleFileFormat(Run& run, int32_t, const char16_t* value) {
  run.settings.image_fileformat = RecordCodeFromFileCode(ParseInteger(value));
  run.storedValueCheck = FileCodeStoredOtherwise;
}

// The load reads a folder of one character as the documents folder and adds
// a trailing backslash to any other: stored in that form, the same folder
// given again is the current entry already and changes nothing.
void HandleSaveFolder(Run& run, int32_t, const char16_t* value) {
  TextBuffer folder;
  CopyBounded(folder, kTextCapacity, value);
  plat::PathAddBackslashW(folder);
  if (TextLength(folder) == 1) GetDefaultSaveFolder(folder);
  InsertRecentValue(run.settings.save_folder, std::size(run.settings.save_folder), folder);
}

void HandleCopyIni(Run& run, int32_t, const char16_t*) { run.save = false; }
