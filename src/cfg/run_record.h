// The record of one run: the printer it works on, its settings record, the
// files the load could not read, the run lock and the report of what the
// run did. Handlers see only their part of it (KeyContextOf).
#pragma once

#include "cfg/run_lock.h"
#include "store/key_context.h"
#include "store/settings_record.h"
#include "util/read_guard.h"
#include "util/run_report.h"
#include "util/text.h"

struct Run {
  // The print queue the run works on (after validation, possibly the
  // remembered one).
  TextBuffer printerName = {};
  // The printer's settings, loaded before the handler runs.
  SettingsRecord settings = {};
  // The printer's files that are there but could not be read by the load;
  // the save leaves them as they are.
  UnreadableFiles unreadable;
  // The machine-wide run lock, held by a run that changes anything.
  RunLock lock;
  RunReport report;
};

inline KeyContext KeyContextOf(Run& run) { return {run.printerName, run.settings, run.report}; }
