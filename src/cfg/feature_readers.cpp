// Readers of the feature keys, the notification entries and the direct
// writes: each loads what its key's handler loads, in the same way, and
// formats the value as the handler reports it stored.
#include "cfg/feature_readers.h"

#include <cstdint>
#include <cstdlib>

#include "features/password_scramble.h"
#include "features/printer_redirection.h"
#include "features/watermarks.h"
#include "store/event_message_keys.h"
#include "store/locations.h"
#include "store/settings_readers.h"
#include "store/settings_record.h"
#include "util/files.h"
#include "util/read_guard.h"
#include "util/text.h"
#include "util/text_encoding.h"

namespace {

// A failed load names its error; one without an error found no memory.
KeyRead Failed(uint32_t error) { return error != 0 ? KeyRead::kUnreadable : KeyRead::kNoMemory; }

// Formats the number in decimal, so -5 becomes "-5", and always answers kValue; a caller that must
// report a failure returns before it gets here.
KeyRead NumberValue(int32_t number, char16_t* value, size_t capacity) {
  FormatBounded(value, capacity, u"%d", number);
  return KeyRead::kValue;
}

// Always answers kValue, so it is reached only once the text is known to be good; the copy is
// bounded by capacity.
KeyRead TextValue(const char16_t* text, char16_t* value, size_t capacity) {
  CopyBounded(value, capacity, text);
  return KeyRead::kValue;
}

// A zero capacity leaves value untouched. Every public reader calls this first, so each early
// return, failures included, leaves an empty value behind.
void Clear(char16_t* value, size_t capacity) {
  if (capacity != 0) value[0] = 0;
}

// ---- e-mail -------------------------------------------------------------------

const EmailRecord* ReadingEmail(KeyReading& reading) {
  // The flag is set before the load, so a failed load is tried once per reading: every later
  // e-mail key sees the same nullptr and the same emailError instead of loading again.
  if (!reading.emailTried) {
    reading.emailTried = true;
    reading.email = LoadEmailSettings(reading.printerName, &reading.emailError);
  }
  return reading.email;
}

// ---- watermarks -------------------------------------------------------------

const WatermarkList* ReadingWatermarks(KeyReading& reading) {
  // Loaded once per reading and shared by all watermark entry keys, the failure included, as with
  // the e-mail record.
  if (!reading.watermarksTried) {
    reading.watermarksTried = true;
    reading.watermarks = LoadWatermarks(reading.printerName, &reading.watermarksError);
  }
  return reading.watermarks;
}

KeyRead ReadWatermarkKey(KeyReading& reading, int32_t instance, const char16_t* key,
                         char16_t* value, size_t capacity) {
  Clear(value, capacity);
  // An instance outside 0..kWatermarkCount-1 reads as an empty value, not an error, and loads
  // nothing; for example -1 or kWatermarkCount both give "" with kValue.
  if (instance < 0 || instance >= kWatermarkCount) return KeyRead::kValue;
  const WatermarkList* list = ReadingWatermarks(reading);
  // The value was cleared above, so a failed load reports an empty value with kUnreadable or
  // kNoMemory.
  if (list == nullptr) return Failed(reading.watermarksError);
  TextBuffer text;
  // One function turns an entry and a key name into its text, which is why each watermark reader
  // below differs only in the key it passes.
  WatermarkKeyText(list->entries[instance], key, text);
  return TextValue(text, value, capacity);
}

// ---- the enable keys of the watermark and redirection files ---------------------

// The master switch as the settings load reads it (ReadEnableFlag; 0 without
// the file or the printer folder); the key writes it there and nowhere else.
KeyRead ReadEnableKey(KeyReading& reading, const char16_t* file, const char16_t* section,
                      char16_t* value, size_t capacity) {
  Clear(value, capacity);
  TextBuffer path;
  GetPrinterFilePath(reading.printerName, file, path);
  // Without a printer folder there is no file to read, so the switch reads as 0 without touching
  // the disk.
  if (path[0] == 0) return NumberValue(0, value, capacity);
  ReadGuard guard;
  // Only kUnreadable stops here; kMissing and kReadable both go on, and the guard is closed below
  // on both.
  const FileRead state = OpenReadGuard(path, &guard);
  if (state == FileRead::kUnreadable) return KeyRead::kUnreadable;
  int32_t enable = 0;
  // A missing file counts as read and leaves enable at 0; ReadEnableFlag runs only on a file that
  // exists, and its failure makes the key unreadable.
  const bool read = state == FileRead::kMissing || ReadEnableFlag(path, section, &enable);
  CloseReadGuard(&guard);
  if (!read) return KeyRead::kUnreadable;
  return NumberValue(enable, value, capacity);
}

// ---- printer redirection ------------------------------------------------------

const RedirectionList* ReadingRedirection(KeyReading& reading) {
  // Loaded once per reading and shared by fit, copies and every target key, a failed load
  // included.
  if (!reading.redirectionTried) {
    reading.redirectionTried = true;
    reading.redirection = LoadRedirection(reading.printerName, &reading.redirectionError);
  }
  return reading.redirection;
}

// Entry index of the list (entry 0 holds the copies and fit of the whole
// file); nullptr, with *state set, when the list could not be loaded or the
// index names no target (then the value is empty).
const RedirectionEntry* RedirectionEntryOf(KeyReading& reading, int32_t index, KeyRead* state) {
  *state = KeyRead::kValue;
  // An index with no target gives nullptr with *state still kValue, so the caller returns the
  // cleared, empty value as a good read.
  if (index < 0 || index >= kRedirectionTargets) return nullptr;
  const RedirectionList* list = ReadingRedirection(reading);
  if (list == nullptr) {
    *state = Failed(reading.redirectionError);
    return nullptr;
  }
  return &list->entries[index];
}

// ---- notification entries -------------------------------------------------------

KeyRead ReadNotification(KeyReading& reading, const char16_t* file, const char16_t* key,
                         char16_t* value, size_t capacity) {
  // The value is filled by ReadNotificationKey; a missing file or entry and a readable one both
  // give kValue, and only kUnreadable is passed on.
  const FileRead state = ReadNotificationKey(reading.printerName, file, key, value, capacity);
  return state == FileRead::kUnreadable ? KeyRead::kUnreadable : KeyRead::kValue;
}

// ---- general.ini -------------------------------------------------------------------

// Key of section general in the printer's general.ini, else in the default
// folder's copy a run's load would seed it from. *present false without the
// entry (or without either file).
KeyRead ReadGeneralEntry(KeyReading& reading, const char16_t* key, char16_t* text, bool* present) {
  // Cleared first so every return, the early ones included, leaves no stale text for the caller.
  text[0] = 0;
  *present = false;
  TextBuffer path;
  GetPrinterFilePath(reading.printerName, u"general.ini", path);
  ReadGuard guard;
  // An empty path is treated as a missing file and never opened, so it goes on to the default
  // copy.
  FileRead state = path[0] == 0 ? FileRead::kMissing : OpenReadGuard(path, &guard);
  if (state == FileRead::kMissing) {
    TextBuffer copy;
    // Without a default copy the entry is simply absent: kValue with *present false.
    if (!GetDefaultCopyPath(path, copy)) return KeyRead::kValue;
    CopyBounded(path, kTextCapacity, copy);
    // The guard is opened on the copy instead, so the checks below apply to whichever file is
    // read.
    state = OpenReadGuard(path, &guard);
  }
  if (state == FileRead::kUnreadable) return KeyRead::kUnreadable;
  if (state == FileRead::kMissing) return KeyRead::kValue;
  // ReadProfileEntry records failures in reads, so an entry may be present and still be reported
  // unreadable when the read went wrong.
  ProfileReads reads{path};
  *present = ReadProfileEntry(&reads, u"general", key, text, kTextCapacity);
  CloseReadGuard(&guard);
  return reads.failed ? KeyRead::kUnreadable : KeyRead::kValue;
}

// At least this many bytes of a text file give capacity units whatever the
// encoding, however the last character read was cut (DecodeTextFile).
uint32_t BytesFor(size_t capacity, uint32_t size, uint32_t sizeHigh) {
  // Four bytes per unit plus eight bytes of slack. For capacity 260 that is 1048: a 5000-byte file
  // is read as 1048 bytes, a 100-byte file whole.
  const uint64_t wanted = 4 * uint64_t{capacity} + 8;
  // sizeHigh nonzero means the file is at least 4 GiB, so its size is always larger than wanted;
  // the cap keeps the count within 32 bits.
  if (sizeHigh != 0 || wanted < size)
    return static_cast<uint32_t>(wanted < UINT32_MAX ? wanted : UINT32_MAX);
  return size;
}

}  // namespace

// ---- e-mail ---------------------------------------------------------------------------

KeyRead ReadEmailIntegerField(KeyReading& reading, int32_t EmailRecord::*field, char16_t* value,
                              size_t capacity) {
  // The member pointer picks the field, so one reader serves every integer field of the record,
  // and the text reader below every text field.
  Clear(value, capacity);
  const EmailRecord* record = ReadingEmail(reading);
  if (record == nullptr) return Failed(reading.emailError);
  return NumberValue(record->*field, value, capacity);
}

KeyRead ReadEmailTextField(KeyReading& reading, TextBuffer EmailRecord::*field, char16_t* value,
                           size_t capacity) {
  Clear(value, capacity);
  const EmailRecord* record = ReadingEmail(reading);
  if (record == nullptr) return Failed(reading.emailError);
  return TextValue(record->*field, value, capacity);
}

// The e-mail record is shared with the other e-mail keys, so reading the password loads nothing
// more.
KeyRead ReadEmailPassword(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  Clear(value, capacity);
  const EmailRecord* record = ReadingEmail(reading);
  if (record == nullptr) return Failed(reading.emailError);
  // The stored form, so that two passwords are told apart without either
  // being shown; empty when none is set.
  TextBuffer stored;
  // ScramblePassword fails when the password cannot be stored in the buffer; the marker text then
  // stands in for the stored form.
  if (!ScramblePassword(record->password, stored))
    CopyBounded(stored, kTextCapacity, u"(too long)");
  CopyBounded(value, capacity, stored);
  // kSecret tells the caller that the value holds the stored form, not the password.
  return KeyRead::kSecret;
}

KeyRead ReadEmailBody(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  Clear(value, capacity);
  const EmailRecord* record = ReadingEmail(reading);
  if (record == nullptr) return Failed(reading.emailError);
  // Checked only once the record exists: the rest of the record may load while its body could not
  // be read.
  if (record->bodyUnreadable) return KeyRead::kUnreadable;
  // A null body leaves the value empty with kValue; otherwise exactly bodyLength units are copied,
  // bounded by capacity.
  if (record->body != nullptr) CopyTextUnits(value, capacity, record->body, record->bodyLength);
  return KeyRead::kValue;
}

// ---- watermarks -------------------------------------------------------------------------

KeyRead ReadWatermarkEnable(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  // Reads the switch in watermark.ini through ReadEnableKey, not from the loaded watermark list.
  return ReadEnableKey(reading, u"watermark.ini", u"watermark", value, capacity);
}
// Each entry reader passes its key name to ReadWatermarkKey, which checks the instance range.
KeyRead ReadWatermarkEntryType(KeyReading& reading, int32_t instance, char16_t* value,
                               size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"type", value, capacity);
}
KeyRead ReadWatermarkEntryEnable(KeyReading& reading, int32_t instance, char16_t* value,
                                 size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"enable", value, capacity);
}
KeyRead ReadWatermarkEntryDisplayName(KeyReading& reading, int32_t instance, char16_t* value,
                                      size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"displayname", value, capacity);
}
KeyRead ReadWatermarkEntryWatermark(KeyReading& reading, int32_t instance, char16_t* value,
                                    size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"watermark", value, capacity);
}
KeyRead ReadWatermarkEntryFont(KeyReading& reading, int32_t instance, char16_t* value,
                               size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"font", value, capacity);
}
KeyRead ReadWatermarkEntryPageRange(KeyReading& reading, int32_t instance, char16_t* value,
                                    size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"pagerange", value, capacity);
}
KeyRead ReadWatermarkEntrySize(KeyReading& reading, int32_t instance, char16_t* value,
                               size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"size", value, capacity);
}
KeyRead ReadWatermarkEntryOpacity(KeyReading& reading, int32_t instance, char16_t* value,
                                  size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"opacity", value, capacity);
}
KeyRead ReadWatermarkEntryAngle(KeyReading& reading, int32_t instance, char16_t* value,
                                size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"angle", value, capacity);
}
KeyRead ReadWatermarkEntryPosition(KeyReading& reading, int32_t instance, char16_t* value,
                                   size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"position", value, capacity);
}
KeyRead ReadWatermarkEntryOffsetX(KeyReading& reading, int32_t instance, char16_t* value,
                                  size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"offsetx", value, capacity);
}
KeyRead ReadWatermarkEntryOffsetY(KeyReading& reading, int32_t instance, char16_t* value,
                                  size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"offsety", value, capacity);
}
KeyRead ReadWatermarkEntryColor(KeyReading& reading, int32_t instance, char16_t* value,
                                size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"color", value, capacity);
}
KeyRead ReadWatermarkEntryStyle(KeyReading& reading, int32_t instance, char16_t* value,
                                size_t capacity) {
  return ReadWatermarkKey(reading, instance, u"style", value, capacity);
}

// ---- printer redirection -----------------------------------------------------------------

KeyRead ReadRedirectionEnable(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  // The same ReadEnableKey path as the watermark switch, on printerredirection.ini.
  return ReadEnableKey(reading, u"printerredirection.ini", u"printerredirection", value, capacity);
}

// Fit and copies belong to the whole file, so entry 0 is read whatever instance is given.
KeyRead ReadRedirectionFit(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  Clear(value, capacity);
  KeyRead state;
  const RedirectionEntry* entry = RedirectionEntryOf(reading, 0, &state);
  return entry == nullptr ? state : NumberValue(entry->fit, value, capacity);
}

// The instance argument is ignored here as well: entry 0 holds the file's copies.
KeyRead ReadRedirectionCopies(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  Clear(value, capacity);
  KeyRead state;
  const RedirectionEntry* entry = RedirectionEntryOf(reading, 0, &state);
  return entry == nullptr ? state : NumberValue(entry->copies, value, capacity);
}

// The instance picks the entry directly, so instance 0 reads entry 0, the same entry fit and
// copies come from.
KeyRead ReadRedirectionTargetEnable(KeyReading& reading, int32_t instance, char16_t* value,
                                    size_t capacity) {
  Clear(value, capacity);
  KeyRead state;
  const RedirectionEntry* entry = RedirectionEntryOf(reading, instance, &state);
  return entry == nullptr ? state : NumberValue(entry->enable, value, capacity);
}

// The name is copied as loaded; an out-of-range instance gives an empty name with kValue.
KeyRead ReadRedirectionTargetName(KeyReading& reading, int32_t instance, char16_t* value,
                                  size_t capacity) {
  Clear(value, capacity);
  KeyRead state;
  const RedirectionEntry* entry = RedirectionEntryOf(reading, instance, &state);
  return entry == nullptr ? state : TextValue(entry->name, value, capacity);
}

// ---- notification entries ------------------------------------------------------------------

KeyRead ReadEventEnable(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  // The event and message readers differ only in file and key.
  return ReadNotification(reading, u"event.ini", u"enable", value, capacity);
}
KeyRead ReadEventStartdoc(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadNotification(reading, u"event.ini", u"startdoc", value, capacity);
}
KeyRead ReadEventEnddoc(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadNotification(reading, u"event.ini", u"enddoc", value, capacity);
}
KeyRead ReadEventStartpage(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadNotification(reading, u"event.ini", u"startpage", value, capacity);
}
KeyRead ReadEventEndpage(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadNotification(reading, u"event.ini", u"endpage", value, capacity);
}
KeyRead ReadEventCancelprint(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadNotification(reading, u"event.ini", u"cancelprint", value, capacity);
}
KeyRead ReadMessageEnable(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadNotification(reading, u"message.ini", u"enable", value, capacity);
}
KeyRead ReadMessageMsgpost(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadNotification(reading, u"message.ini", u"msgpost", value, capacity);
}
KeyRead ReadMessageMsgtype(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadNotification(reading, u"message.ini", u"msgtype", value, capacity);
}
KeyRead ReadMessageApptitle(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadNotification(reading, u"message.ini", u"apptitle", value, capacity);
}
KeyRead ReadMessageMsgname(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadNotification(reading, u"message.ini", u"msgname", value, capacity);
}

// ---- direct writes ---------------------------------------------------------------------------

KeyRead ReadHideUi(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  // The value is cleared first, so a failed read of general.ini returns it empty.
  Clear(value, capacity);
  TextBuffer text;
  bool present = false;
  const KeyRead state = ReadGeneralEntry(reading, u"hideui", text, &present);
  if (state != KeyRead::kValue) return state;
  // Only an absent entry reads as the kHideUiAll words; an entry present but empty stays empty, so
  // the two read differently.
  if (!present) HideUiWords(kHideUiAll, text);
  return TextValue(text, value, capacity);
}

KeyRead ReadStsDialogPos(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  Clear(value, capacity);
  TextBuffer text;
  bool present = false;
  // Unlike hideui there is no fallback: an absent entry reads as an empty value.
  const KeyRead state = ReadGeneralEntry(reading, u"stsdialogpos", text, &present);
  return state != KeyRead::kValue ? state : TextValue(text, value, capacity);
}

// The file's first bytes, enough for capacity units, read while the guard
// holds it open; a file that changed size meanwhile reads as unreadable.
KeyRead ReadSentinelTemplate(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  Clear(value, capacity);
  TextBuffer path;
  GetPrinterFilePath(reading.printerName, u"sentineltemplate.txt", path);
  // No printer folder: an empty template with kValue, as a missing file gives below.
  if (path[0] == 0) return KeyRead::kValue;
  ReadGuard guard;
  const FileRead state = OpenReadGuard(path, &guard);
  if (state != FileRead::kReadable) {
    return state == FileRead::kMissing ? KeyRead::kValue : KeyRead::kUnreadable;
  }
  uint32_t size = 0;
  uint32_t sizeHigh = 0;
  uint32_t error = 0;
  // Starts as unreadable, so a failed size query or a short read needs no assignment of its own.
  KeyRead result = KeyRead::kUnreadable;
  if (OpenedFileSize(path, &size, &sizeHigh, &error)) {
    const uint32_t count = BytesFor(capacity, size, sizeHigh);
    // Asks for at least one byte when count is 0, so a null result can only mean no memory.
    auto* bytes = static_cast<unsigned char*>(std::malloc(count == 0 ? 1 : count));
    uint32_t delivered = 0;
    if (bytes == nullptr) {
      result = KeyRead::kNoMemory;
    } else if (count == 0 ||
               (ReadFileBytes(path, bytes, count, &delivered) && delivered == count)) {
      // A decode failure is reported as kNoMemory, not as an unreadable file.
      result = DecodeTextFile(bytes, count, value, capacity) ? KeyRead::kValue : KeyRead::kNoMemory;
    }
    // Reached on every path after the size query; freeing a null pointer does nothing.
    std::free(bytes);
  }
  // The guard opened above is closed on every path past the early returns, the failed ones
  // included.
  CloseReadGuard(&guard);
  return result;
}
