// The shared state of reading keys back: records loaded on first use.
#include "cfg/key_reading.h"

#include <new>

#include "features/email_settings.h"
#include "features/printer_redirection.h"
#include "features/watermarks.h"
#include "store/settings_io.h"
#include "util/text.h"

const SettingsRecord* ReadingSettings(KeyReading& reading) {
  if (!reading.settingsTried) {
    reading.settingsTried = true;
    reading.settings = new (std::nothrow) SettingsRecord{};
    if (reading.settings != nullptr) {
      ReadStoredSettings(reading.printerName, reading.settings, &reading.unreadable);
    }
  }
  return reading.settings;
}

void ReleaseKeyReading(KeyReading* reading) {
  delete reading->settings;
  reading->settings = nullptr;
  ReleaseEmailSettings(reading->email);
  reading->email = nullptr;
  ReleaseWatermarks(reading->watermarks);
  reading->watermarks = nullptr;
  FreeRedirection(reading->redirection);
  reading->redirection = nullptr;
}

KeyRead ReadNoValue(KeyReading&, int32_t, char16_t* value, size_t capacity) {
  if (capacity != 0) value[0] = 0;
  return KeyRead::kAction;
}

// A settings file that could not be read gave its defaults to the record:
// no value of the record is told then, rather than a default that is not
// the file's.
KeyRead ReadRecordValue(KeyReading& reading, RecordFormat format, char16_t* value,
                        size_t capacity) {
  if (capacity != 0) value[0] = 0;
  const SettingsRecord* settings = ReadingSettings(reading);
  if (settings == nullptr) return KeyRead::kNoMemory;
  if (reading.unreadable.count != 0 || reading.unreadable.overflowed) return KeyRead::kUnreadable;
  TextBuffer stored;
  format(*settings, u"", stored);
  CopyBounded(value, capacity, stored);
  return KeyRead::kValue;
}
