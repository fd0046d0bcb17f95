// Writers of a printer's core settings files from the settings record. Each
// takes the file's full path, creates a missing file as an empty UTF-16LE
// file and then writes its keys one by one, in a fixed order, whatever their
// values; keys it does not write stay as the file has them. An empty path
// writes nothing anywhere.
#pragma once

#include "store/settings_record.h"

void WriteSaveIni(const char16_t* path, const SettingsRecord& record);
void WriteImageIni(const char16_t* path, const SettingsRecord& record);
void WriteGeneralIni(const char16_t* path, const SettingsRecord& record);
void WriteAppIni(const char16_t* path, const SettingsRecord& record);
void WriteTextIni(const char16_t* path, const SettingsRecord& record);
void WriteDocunameIni(const char16_t* path, const SettingsRecord& record);
void WriteAdvimageIni(const char16_t* path, const SettingsRecord& record);
void WriteOrientationIni(const char16_t* path, const SettingsRecord& record);
void WritePaperIni(const char16_t* path, const SettingsRecord& record);

// Writes one text value into a settings file: only the value's first line,
// since a line break written raw would end the entry and turn the rest of
// the value into entries (or sections) of their own.
bool WriteSettingText(const char16_t* section, const char16_t* key, const char16_t* value,
                      const char16_t* path);
