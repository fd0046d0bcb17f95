// Reading a key's value back as a run would read it: the value the last run
// of the key stored, in a form the key takes again. The printer's records
// are loaded once, on first use, and shared by every key read after.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/settings_record.h"
#include "util/read_guard.h"

struct EmailRecord;
struct WatermarkList;
struct RedirectionList;

enum class KeyRead : uint8_t {
  kValue,       // the value is in the buffer
  kAction,      // the key does something instead of holding a value (copy.ini)
  kUnreadable,  // a file the value lives in is there but could not be read
  kSecret,      // never shown: the buffer holds its stored (scrambled) form, empty when unset
  kAbsent,      // the numbered instance does not exist (no such watermark)
  kNoMemory,
};

struct KeyReading {
  const char16_t* printerName = nullptr;
  // Loaded on first use; the tried flags keep a failed load from repeating.
  SettingsRecord* settings = nullptr;
  UnreadableFiles unreadable = {};
  bool settingsTried = false;
  EmailRecord* email = nullptr;
  uint32_t emailError = 0;
  bool emailTried = false;
  WatermarkList* watermarks = nullptr;
  uint32_t watermarksError = 0;
  bool watermarksTried = false;
  RedirectionList* redirection = nullptr;
  uint32_t redirectionError = 0;
  bool redirectionTried = false;
};

// Puts the key's value (instance 0..9 for a numbered key, else -1) into
// value, at most capacity units with the terminator.
using SettingReader = KeyRead (*)(KeyReading& reading, int32_t instance, char16_t* value,
                                  size_t capacity);

// The printer's settings as a run loads them; nullptr when out of memory.
const SettingsRecord* ReadingSettings(KeyReading& reading);
// Frees what the reading loaded.
void ReleaseKeyReading(KeyReading* reading);
// The reader of copy.ini and any other key that is an action.
KeyRead ReadNoValue(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);

// A value of the settings record, formatted by the check that names the
// stored value in the report, so get and the log agree.
using RecordFormat = bool (*)(const SettingsRecord& settings, const char16_t* asked,
                              char16_t* stored);
KeyRead ReadRecordValue(KeyReading& reading, RecordFormat format, char16_t* value, size_t capacity);

template <RecordFormat Format>
KeyRead ReadRecord(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadRecordValue(reading, Format, value, capacity);
}
