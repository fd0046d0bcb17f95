// The record of one run, handed to every setting handler: the printer the
// run works on, its settings record, whether the record is saved after the
// handler, the files it could not read, the run lock, and the report of
// what the run did.
#pragma once

#include "store/settings_record.h"
#include "util/read_guard.h"
#include "util/run_lock.h"
#include "util/run_report.h"
#include "util/text.h"

// Whether the stored field differs from the value asked for; the stored
// value as text into stored (kTextCapacity).
using StoredValueCheck = bool (*)(const SettingsRecord& settings, const char16_t* asked,
                                  char16_t* stored);

struct Run {
  // The print queue the run works on (after validation, possibly the
  // remembered one).
  TextBuffer printerName = {};
  // The printer's settings, loaded before the handler runs.
  SettingsRecord settings = {};
  // True before the handler; a handler that wants no save clears it.
  bool save = false;
  // Set by a handler that stores the value in one field, so the run can
  // tell when normalisation stored something else.
  StoredValueCheck storedValueCheck = nullptr;
  // The printer's files that are there but could not be read by the load;
  // the save leaves them as they are.
  UnreadableFiles unreadable;
  // The machine-wide run lock, held by a run that changes anything.
  RunLock lock;
  RunReport report;
};

// Registers a file of the run's printer with the report before it is written.
void WatchPrinterFile(Run& run, const char16_t* fileName);
// A file of the printer that has no path (its folder cannot be made or its
// name is not one a folder can have), reported as a failure with the error
// the folder's creation left (or 123, the invalid name).
void ReportNoPrinterFile(RunReport* report, const char16_t* printerName, const char16_t* fileName);
