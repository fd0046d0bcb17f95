// One run record shared by the tests of a program, as the tool makes one per
// run; a test sets up the parts it needs.
#pragma once

#include "store/run_record.h"

inline Run& TestRun() {
  static Run* const run = new Run;  // large: kept off the stack
  return *run;
}

#include "store/settings_io.h"

// The settings record the printer's files give now, as the next run loads it.
inline const SettingsRecord& ReloadedSettings(const char16_t* printerName) {
  LoadSettings(printerName, &TestRun().settings, nullptr);
  return TestRun().settings;
}
