// What a setting handler is given and what it decides: the printer, its
// settings record as the load left it and the run's report going in; whether
// the record is saved and how the stored value is told coming out. The rest
// of a run (its lock, the files it could not read, the request) stays with
// the run flow.
#pragma once

#include "store/settings_record.h"
#include "util/run_report.h"
#include "util/text.h"

// Whether the stored field differs from the value asked for; the stored
// value as text into stored (kTextCapacity).
using StoredValueCheck = bool (*)(const SettingsRecord& settings, const char16_t* asked,
                                  char16_t* stored);

struct KeyContext {
  // The print queue the run works on (after validation, possibly the
  // remembered one).
  const char16_t* printerName;
  SettingsRecord& settings;
  RunReport& report;
};

struct KeyOutcome {
  // A handler that wants no save of the settings record says so.
  bool save = true;
  // Set by a handler that stores the value in one field, so the run can
  // tell when normalisation stored something else.
  StoredValueCheck storedValueCheck = nullptr;
};

// Registers a file of the printer with the report before it is written.
void WatchPrinterFile(KeyContext& context, const char16_t* fileName);
// A file of the printer that has no path (its folder cannot be made or its
// name is not one a folder can have), reported as a failure with the error
// the folder's creation left (or 123, the invalid name).
void ReportNoPrinterFile(RunReport* report, const char16_t* printerName, const char16_t* fileName);
