// The process-wide state of one run, read and changed by the setting
// handlers: the printer the run works on, its settings record and the flag
// that says whether the record is saved after the handler.
#pragma once

#include <cstdint>

#include "store/settings_record.h"
#include "util/text.h"

// Name of the print queue the run works on (after validation, possibly the
// remembered one).
extern TextBuffer g_printerName;
// The printer's settings, loaded before the handler runs.
extern SettingsRecord g_settings;
// Set to 1 before the handler; a handler that wants no save clears it.
extern int32_t g_saveFlag;
