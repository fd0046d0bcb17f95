// Storage of the run's process-wide state.
#include "cfg/run_state.h"

TextBuffer g_printerName = {};
SettingsRecord g_settings = {};
int32_t g_saveFlag = 0;
