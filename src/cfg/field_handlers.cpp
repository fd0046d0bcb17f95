// The setting-key handlers that are not plain field copies: the decimal
// conversion shared by the scaling keys, the image file-format code, the save
// folder in the form the load gives it, and the copy.ini key that turns the
// save off.
#include "cfg/field_handlers.h"

#include <iterator>

#include "platform/platform.h"
#include "store/reader_frame.h"

// The same conversion as the settings readers', so that a value stored by
// its key reads back the same: beyond the float range it is held at the
// largest float.
float DecimalSettingValue(const char16_t* value) { return ParseDecimalValue(value); }

namespace {

// The file code the record's code is written as, which a later run reads.
bool FileCodeStoredOtherwise(const SettingsRecord& settings, const char16_t* asked,
                             char16_t* stored) {
  const int32_t code = FileCodeFromRecordCode(settings.image_fileformat);
  FormatBounded(stored, kTextCapacity, u"%d", code);
  return code != ParseInteger(asked) || !TextEquals(stored, asked);
}

}  // namespace

KeyOutcome HandleFileFormat(KeyContext& context, int32_t, const char16_t* value) {
  context.settings.image_fileformat = RecordCodeFromFileCode(ParseInteger(value));
  return {true, FileCodeStoredOtherwise};
}

// The load reads a folder of one character as the documents folder and adds
// a trailing backslash to any other: stored in that form, the same folder
// given again is the current entry already and changes nothing.
KeyOutcome HandleSaveFolder(KeyContext& context, int32_t, const char16_t* value) {
  TextBuffer folder;
  CopyBounded(folder, kTextCapacity, value);
  plat::PathAddBackslashW(folder);
  if (TextLength(folder) == 1) GetDefaultSaveFolder(folder);
  InsertRecentValue(context.settings.save_folder, std::size(context.settings.save_folder), folder);
  return {};
}

KeyRead ReadFileFormat(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadRecordValue(reading, FileCodeStoredOtherwise, value, capacity);
}

KeyRead ReadSaveFolder(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadRecordValue(reading, TextStoredOtherwise<&SettingsRecord::save_folder>, value,
                         capacity);
}

KeyOutcome HandleCopyIni(KeyContext&, int32_t, const char16_t*) { return {false, nullptr}; }
