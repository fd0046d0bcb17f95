// Loading a printer's settings record from its settings files and saving it
// back, rewriting only the files whose contents differ.
#pragma once

#include "store/settings_record.h"

struct RunReport;

// Fills the whole record from the printer's files, with defaults for what is
// missing, normalised. Never fails.
void LoadSettings(const char16_t* printerName, SettingsRecord* record);
// Normalises the record and rewrites the printer's files that differ from it;
// the report (optional) hears of each file written or left alone.
void SaveSettings(const char16_t* printerName, SettingsRecord* record, RunReport* report = nullptr);
