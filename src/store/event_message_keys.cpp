// The event.* and message.* setting keys: one row per key naming its file,
// section, .ini key and whether the value is an integer, and the write that
// every handler shares.
#include "store/event_message_keys.h"

#include "platform/platform.h"
#include "store/key_context.h"
#include "store/locations.h"
#include "store/settings_writers.h"
#include "util/files.h"
#include "util/numbers.h"
#include "util/read_guard.h"
#include "util/text.h"

namespace {

// Integer rows pass the value through ParseInteger both when it is written and when it is read
// back; text rows keep it as given.
enum class ValueKind : uint8_t { kInteger, kText };

// missing: the value a run reads without the file or the entry, as
// SetEventIniDefaults and SetMessageIniDefaults give it.
struct NotificationKey {
  const char16_t* file;
  const char16_t* section;
  const char16_t* key;
  ValueKind kind;
  const char16_t* missing;
};

// One-letter aliases keep each row below on one line.
constexpr ValueKind I = ValueKind::kInteger;
constexpr ValueKind T = ValueKind::kText;

constexpr NotificationKey kEventEnable{u"event.ini", u"event", u"enable", I, u"1"};
constexpr NotificationKey kEventStartdoc{u"event.ini", u"event", u"startdoc", T, u""};
constexpr NotificationKey kEventEnddoc{u"event.ini", u"event", u"enddoc", T, u""};
constexpr NotificationKey kEventStartpage{u"event.ini", u"event", u"startpage", T, u""};
constexpr NotificationKey kEventEndpage{u"event.ini", u"event", u"endpage", T, u""};
constexpr NotificationKey kEventCancelprint{u"event.ini", u"event", u"cancelprint", T, u""};
// The key name "enable" appears in both files with different defaults ("1" for event, "0" for
// message), so rows are told apart by file and key together.
constexpr NotificationKey kMessageEnable{u"message.ini", u"message", u"enable", I, u"0"};
constexpr NotificationKey kMessageMsgpost{u"message.ini", u"message", u"msgpost", I, u"1"};
constexpr NotificationKey kMessageMsgtype{u"message.ini", u"message", u"msgtype", I, u"0"};
constexpr NotificationKey kMessageApptitle{u"message.ini", u"message", u"apptitle", T, u""};
constexpr NotificationKey kMessageMsgname{u"message.ini", u"message", u"msgname", T, u""};

// The lookup table for ReadNotificationKey; the handlers use their rows directly.
constexpr const NotificationKey* kNotificationKeys[] = {
    &kEventEnable,    &kEventStartdoc,    &kEventEnddoc,    &kEventStartpage,
    &kEventEndpage,   &kEventCancelprint, &kMessageEnable,  &kMessageMsgpost,
    &kMessageMsgtype, &kMessageApptitle,  &kMessageMsgname,
};

// The file in the printer folder (created as empty UTF-16LE when missing),
// then the one key. The read-only bit is never released here, so a locked
// file stays as it is.
void WriteNotificationKey(KeyContext& context, const NotificationKey& row, const char16_t* value) {
  TextBuffer path;
  // Resolved before the null check, so the printer's folder may be created even when no value is
  // written.
  GetPrinterFilePath(context.printerName, row.file, path);
  if (value == nullptr) return;
  // An empty path means the printer or file name failed containment, the path did not fit, or the
  // folder could not be made; it is reported with the last error.
  if (path[0] == 0) {
    ReportNoPrinterFile(&context.report, context.printerName, row.file);
    return;
  }
  // Registered with the report before any change to the file.
  WatchFile(&context.report, path);
  if (!ReportedCall(&context.report, CreateUnicodeFile(path), u"CreateFile", path)) return;
  TextBuffer stored;
  bool written = false;
  if (row.kind == ValueKind::kInteger) {
    // stored mirrors what goes into the file: "12abc" is written and reported as "12", and "abc"
    // as "0".
    FormatBounded(stored, kTextCapacity, u"%d", ParseInteger(value));
    written = WriteProfileInteger(row.section, row.key, ParseInteger(value), path);
  } else {
    // Only the first line goes to the report; the whole value is written.
    FirstLineOf(value, stored);
    written = WriteSettingText(row.section, row.key, value, path);
  }
  // The stored value is reported only when the write succeeded.
  if (ReportedCall(&context.report, written, u"WritePrivateProfileString", path)) {
    ReportStored(&context.report, value, stored);
  }
}

const NotificationKey* FindNotificationKey(const char16_t* file, const char16_t* key) {
  // Linear scan over the eleven rows; both file and key must match, and an unknown pair gives
  // nullptr.
  for (const NotificationKey* row : kNotificationKeys) {
    if (TextEquals(row->file, file) && TextEquals(row->key, key)) return row;
  }
  return nullptr;
}

}  // namespace

FileRead ReadNotificationKey(const char16_t* printerName, const char16_t* file, const char16_t* key,
                             char16_t* value, size_t capacity) {
  // Every early return below leaves value empty.
  if (capacity != 0) value[0] = 0;
  const NotificationKey* row = FindNotificationKey(file, key);
  if (row == nullptr) return FileRead::kMissing;
  TextBuffer path;
  GetPrinterFilePath(printerName, row->file, path);
  TextBuffer text;
  // text starts as the row's default, which is what a missing folder or a missing file yields.
  CopyBounded(text, kTextCapacity, row->missing);
  ReadGuard guard;
  // A missing path is treated as a missing file without trying to open it.
  const FileRead state = path[0] == 0 ? FileRead::kMissing : OpenReadGuard(path, &guard);
  if (state == FileRead::kUnreadable) return state;
  if (state == FileRead::kReadable) {
    ProfileReads reads{path};
    const bool present = ReadProfileEntry(&reads, row->section, row->key, text, kTextCapacity);
    // The guard is closed before the failure flag is checked, so both return paths release it.
    CloseReadGuard(&guard);
    if (reads.failed) return FileRead::kUnreadable;
    // An entry that is absent from a readable file also falls back to the default.
    if (!present) CopyBounded(text, kTextCapacity, row->missing);
  }
  if (row->kind == ValueKind::kInteger) {
    // Read-back integers are normalised as on write: a hand-edited "12abc" reads as "12".
    FormatBounded(value, capacity, u"%d", ParseInteger(text));
  } else {
    CopyBounded(value, capacity, text);
  }
  // kReadable or kMissing, depending on whether the file could be opened.
  return state;
}

KeyOutcome HandleEventEnable(KeyContext& context, int32_t, const char16_t* value) {
  // Every handler is this one call with its own row; the {} result leaves save true and
  // storedValueCheck null.
  WriteNotificationKey(context, kEventEnable, value);
  return {};
}
KeyOutcome HandleEventStartdoc(KeyContext& context, int32_t, const char16_t* value) {
  WriteNotificationKey(context, kEventStartdoc, value);
  return {};
}
KeyOutcome HandleEventEnddoc(KeyContext& context, int32_t, const char16_t* value) {
  WriteNotificationKey(context, kEventEnddoc, value);
  return {};
}
KeyOutcome HandleEventStartpage(KeyContext& context, int32_t, const char16_t* value) {
  WriteNotificationKey(context, kEventStartpage, value);
  return {};
}
KeyOutcome HandleEventEndpage(KeyContext& context, int32_t, const char16_t* value) {
  WriteNotificationKey(context, kEventEndpage, value);
  return {};
}
KeyOutcome HandleEventCancelprint(KeyContext& context, int32_t, const char16_t* value) {
  WriteNotificationKey(context, kEventCancelprint, value);
  return {};
}
KeyOutcome HandleMessageEnable(KeyContext& context, int32_t, const char16_t* value) {
  WriteNotificationKey(context, kMessageEnable, value);
  return {};
}
KeyOutcome HandleMessageMsgpost(KeyContext& context, int32_t, const char16_t* value) {
  WriteNotificationKey(context, kMessageMsgpost, value);
  return {};
}
KeyOutcome HandleMessageMsgtype(KeyContext& context, int32_t, const char16_t* value) {
  WriteNotificationKey(context, kMessageMsgtype, value);
  return {};
}
KeyOutcome HandleMessageApptitle(KeyContext& context, int32_t, const char16_t* value) {
  WriteNotificationKey(context, kMessageApptitle, value);
  return {};
}
KeyOutcome HandleMessageMsgname(KeyContext& context, int32_t, const char16_t* value) {
  WriteNotificationKey(context, kMessageMsgname, value);
  return {};
}
