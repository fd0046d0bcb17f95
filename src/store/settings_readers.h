// Readers of a printer's settings files into the settings record. Each takes
// the file's full path, sets the fields it owns to their defaults and then to
// what the file holds; it changes no other field and does not normalise.
// Missing files leave the defaults; malformed entries are skipped. Each
// returns false when the file is there but a read of it failed (or its
// default copy could not be made): its fields may then hold defaults in
// place of what the file holds, and the file must not be written from them.
#pragma once

#include <cstdint>

#include "store/settings_record.h"

// Core files: a missing file is first copied in from the default folder.
bool ReadSaveIni(const char16_t* path, SettingsRecord* record);
bool ReadImageIni(const char16_t* path, SettingsRecord* record);
bool ReadOrientationIni(const char16_t* path, SettingsRecord* record);
bool ReadGeneralIni(const char16_t* path, SettingsRecord* record);
bool ReadAppIni(const char16_t* path, SettingsRecord* record);
bool ReadDocunameIni(const char16_t* path, SettingsRecord* record);
bool ReadTextIni(const char16_t* path, SettingsRecord* record);
bool ReadAdvimageIni(const char16_t* path, SettingsRecord* record);
// Not seeded from the default folder.
bool ReadPaperIni(const char16_t* path, SettingsRecord* record);

// The "enable" key of one section (letter case ignored), 0 when the file or
// the key is missing; not seeded. For watermark.ini, email.ini and
// printerredirection.ini.
bool ReadEnableFlag(const char16_t* path, const char16_t* section, int32_t* field);

// The words of general.hideui's stored form for the kHideUi* bits, so that
// the general.ini reader gives the bits back; out holds kTextCapacity.
void HideUiWords(uint32_t bits, char16_t* out);

// Notification files; not seeded, keys count only in their own section.
bool ReadEventIni(const char16_t* path, SettingsRecord* record);
bool ReadMessageIni(const char16_t* path, SettingsRecord* record);
