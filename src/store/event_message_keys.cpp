// The event.* and message.* setting keys: one row per key naming its file,
// section, .ini key and whether the value is an integer, and the write that
// every handler shares.
#include "store/event_message_keys.h"

#include "platform/platform.h"
#include "store/locations.h"
#include "store/run_record.h"
#include "store/settings_writers.h"
#include "util/files.h"
#include "util/numbers.h"
#include "util/text.h"

namespace {

enum class ValueKind : uint8_t { kInteger, kText };

struct NotificationKey {
  const char16_t* file;
  const char16_t* section;
  const char16_t* key;
  ValueKind kind;
};

constexpr ValueKind I = ValueKind::kInteger;
constexpr ValueKind T = ValueKind::kText;

constexpr NotificationKey kEventEnable{u"event.ini", u"event", u"enable", I};
constexpr NotificationKey kEventStartdoc{u"event.ini", u"event", u"startdoc", T};
constexpr NotificationKey kEventEnddoc{u"event.ini", u"event", u"enddoc", T};
constexpr NotificationKey kEventStartpage{u"event.ini", u"event", u"startpage", T};
constexpr NotificationKey kEventEndpage{u"event.ini", u"event", u"endpage", T};
constexpr NotificationKey kEventCancelprint{u"event.ini", u"event", u"cancelprint", T};
constexpr NotificationKey kMessageEnable{u"message.ini", u"message", u"enable", I};
constexpr NotificationKey kMessageMsgpost{u"message.ini", u"message", u"msgpost", I};
constexpr NotificationKey kMessageMsgtype{u"message.ini", u"message", u"msgtype", I};
constexpr NotificationKey kMessageApptitle{u"message.ini", u"message", u"apptitle", T};
constexpr NotificationKey kMessageMsgname{u"message.ini", u"message", u"msgname", T};

// The file in the printer folder (created as empty UTF-16LE when missing),
// then the one key. The read-only bit is never released here, so a locked
// file stays as it is.
void WriteNotificationKey(Run& run, const NotificationKey& row, const char16_t* value) {
  TextBuffer path;
  GetPrinterFilePath(run.printerName, row.file, path);
  if (value == nullptr) return;
  if (path[0] == 0) {
    ReportNoPrinterFile(&run.report, run.printerName, row.file);
    return;
  }
  WatchFile(&run.report, path);
  if (!ReportedCall(&run.report, CreateUnicodeFile(path), u"CreateFile", path)) return;
  TextBuffer stored;
  bool written = false;
  if (row.kind == ValueKind::kInteger) {
    FormatBounded(stored, kTextCapacity, u"%d", ParseInteger(value));
    written = WriteProfileInteger(row.section, row.key, ParseInteger(value), path);
  } else {
    FirstLineOf(value, stored);
    written = WriteSettingText(row.section, row.key, value, path);
  }
  if (ReportedCall(&run.report, written, u"WritePrivateProfileString", path)) {
    ReportStored(&run.report, value, stored);
  }
}

}  // namespace

void HandleEventEnable(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kEventEnable, value);
}
void HandleEventStartdoc(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kEventStartdoc, value);
}
void HandleEventEnddoc(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kEventEnddoc, value);
}
void HandleEventStartpage(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kEventStartpage, value);
}
void HandleEventEndpage(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kEventEndpage, value);
}
void HandleEventCancelprint(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kEventCancelprint, value);
}
void HandleMessageEnable(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kMessageEnable, value);
}
void HandleMessageMsgpost(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kMessageMsgpost, value);
}
void HandleMessageMsgtype(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kMessageMsgtype, value);
}
void HandleMessageApptitle(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kMessageApptitle, value);
}
void HandleMessageMsgname(Run& run, int32_t, const char16_t* value) {
  WriteNotificationKey(run, kMessageMsgname, value);
}
