// Loading a printer's settings record from its settings files and saving it
// back, rewriting only the files whose contents differ.
#pragma once

#include "store/settings_record.h"
#include "util/read_guard.h"

struct RunReport;

// Fills the whole record from the printer's files, with defaults for what is
// missing or unreadable, settled. Never fails. The files that are there
// but could not be read are added to *unreadable (when given).
// *asRead (when given): the record as the files hold it, before settling.
void LoadSettings(const char16_t* printerName, SettingsRecord* record, UnreadableFiles* unreadable,
                  SettingsRecord* asRead = nullptr);
// What a load does to the values the files hold once all are read: the
// rule that hiding every part of the interface takes the save dialog's
// place, then NormaliseSettings.
void SettleLoadedSettings(SettingsRecord* record);
// The record as LoadSettings gives it, writing nothing: a missing file is
// read from the install folder's default copy that a run would seed it
// from, and read-only files keep their attribute.
void ReadStoredSettings(const char16_t* printerName, SettingsRecord* record,
                        UnreadableFiles* unreadable);
// Registers every file the load reads with the report, before the load may
// seed or create one.
void ObserveSettingsFiles(const char16_t* printerName, RunReport* report);
// Normalises the record and rewrites the printer's files that differ from it,
// except those the load found unreadable (nullptr: none was); the report
// (optional) hears of each file written or left alone.
void SaveSettings(const char16_t* printerName, SettingsRecord* record,
                  const UnreadableFiles* unreadable, RunReport* report = nullptr);
