// Readers of a printer's settings files into the settings record. Each takes
// the file's full path, sets the fields it owns to their defaults and then to
// what the file holds; it changes no other field and does not normalise.
// Missing files leave the defaults; malformed entries are skipped.
#pragma once

#include <cstdint>

#include "store/settings_record.h"

// Core files: a missing file is first copied in from the default folder.
void ReadSaveIni(const char16_t* path, SettingsRecord* record);
void ReadImageIni(const char16_t* path, SettingsRecord* record);
void ReadOrientationIni(const char16_t* path, SettingsRecord* record);
void ReadGeneralIni(const char16_t* path, SettingsRecord* record);
void ReadAppIni(const char16_t* path, SettingsRecord* record);
void ReadDocunameIni(const char16_t* path, SettingsRecord* record);
void ReadTextIni(const char16_t* path, SettingsRecord* record);
void ReadAdvimageIni(const char16_t* path, SettingsRecord* record);
// Not seeded from the default folder.
void ReadPaperIni(const char16_t* path, SettingsRecord* record);

// The "enable" key of one section (letter case ignored), 0 when the file or
// the key is missing; not seeded. For watermark.ini, email.ini and
// printerredirection.ini.
void ReadEnableFlag(const char16_t* path, const char16_t* section, int32_t* field);

// Notification files; not seeded, keys count only in their own section.
void ReadEventIni(const char16_t* path, SettingsRecord* record);
void ReadMessageIni(const char16_t* path, SettingsRecord* record);
