// The event.* and message.* setting keys: one row per key naming its file,
// section, .ini key and whether the value is an integer, and the write that
// every handler shares.
#include "store/event_message_keys.h"

#include "cfg/run_state.h"
#include "store/locations.h"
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
void WriteNotificationKey(const NotificationKey& row, const char16_t* value) {
  TextBuffer path;
  GetPrinterFilePath(g_printerName, row.file, path);
  if (path[0] == 0 || value == nullptr) return;
  if (!CreateUnicodeFile(path)) return;
  if (row.kind == ValueKind::kInteger) {
    WriteProfileInteger(row.section, row.key, ParseInteger(value), path);
  } else {
    WriteSettingText(row.section, row.key, value, path);
  }
}

}  // namespace

void HandleEventEnable(int32_t, const char16_t* value) { WriteNotificationKey(kEventEnable, value); }
void HandleEventStartdoc(int32_t, const char16_t* value) {
  WriteNotificationKey(kEventStartdoc, value);
}
void HandleEventEnddoc(int32_t, const char16_t* value) { WriteNotificationKey(kEventEnddoc, value); }
void HandleEventStartpage(int32_t, const char16_t* value) {
  WriteNotificationKey(kEventStartpage, value);
}
void HandleEventEndpage(int32_t, const char16_t* value) {
  WriteNotificationKey(kEventEndpage, value);
}
void HandleEventCancelprint(int32_t, const char16_t* value) {
  WriteNotificationKey(kEventCancelprint, value);
}
void HandleMessageEnable(int32_t, const char16_t* value) {
  WriteNotificationKey(kMessageEnable, value);
}
void HandleMessageMsgpost(int32_t, const char16_t* value) {
  WriteNotificationKey(kMessageMsgpost, value);
}
void HandleMessageMsgtype(int32_t, const char16_t* value) {
  WriteNotificationKey(kMessageMsgtype, value);
}
void HandleMessageApptitle(int32_t, const char16_t* value) {
  WriteNotificationKey(kMessageApptitle, value);
}
void HandleMessageMsgname(int32_t, const char16_t* value) {
  WriteNotificationKey(kMessageMsgname, value);
}
