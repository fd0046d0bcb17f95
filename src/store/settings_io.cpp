// Load and save of the settings record. Until the file readers and writers
// are in, a load gives the cleared record and a save writes nothing.
#include "store/settings_io.h"

// The cleared record, as a printer without any settings file has it.
void LoadSettings(const char16_t* /*printerName*/, SettingsRecord* record) {
  ClearSettings(record);
}

// Nothing is written until the writers are in.
void SaveSettings(const char16_t* /*printerName*/, SettingsRecord* /*record*/) {}
