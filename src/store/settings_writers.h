// Writers of a printer's core settings files from the settings record. Each
// takes the file's full path, creates a missing file as an empty UTF-16LE
// file and then writes its keys one by one, in a fixed order, whatever their
// values; keys it does not write stay as the file has them. An empty path
// writes nothing anywhere. False when the file could not be made or a key
// could not be written; the thread's last error then says why, and the
// keys after the failed one are not tried.
#pragma once

#include "store/settings_record.h"

bool WriteSaveIni(const char16_t* path, const SettingsRecord& record);
bool WriteImageIni(const char16_t* path, const SettingsRecord& record);
bool WriteGeneralIni(const char16_t* path, const SettingsRecord& record);
bool WriteAppIni(const char16_t* path, const SettingsRecord& record);
bool WriteTextIni(const char16_t* path, const SettingsRecord& record);
bool WriteDocunameIni(const char16_t* path, const SettingsRecord& record);
bool WriteAdvimageIni(const char16_t* path, const SettingsRecord& record);
bool WriteOrientationIni(const char16_t* path, const SettingsRecord& record);
bool WritePaperIni(const char16_t* path, const SettingsRecord& record);

// Writes one text value into a settings file: only the value's first line,
// since a line break written raw would end the entry and turn the rest of
// the value into entries (or sections) of their own.
// The value up to its first line break, as WriteSettingText stores it.
void FirstLineOf(const char16_t* value, char16_t* out);
bool WriteSettingText(const char16_t* section, const char16_t* key, const char16_t* value,
                      const char16_t* path);
