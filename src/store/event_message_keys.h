// Setting-key handlers of the notification files: each event.* and message.*
// key writes its one key into event.ini or message.ini of the run's printer
// at once. They leave the settings record and the save flag alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/key_context.h"
#include "util/read_guard.h"

// The value of key ("enable", "startdoc", ...) of file ("event.ini" or
// "message.ini") as its handler wrote it: the entry of the file's section
// read back, an integer as ParseInteger takes it, a text cut to capacity
// units; without the file or the entry, the value a run gives them. kMissing
// and kReadable tell whether the file was there; kUnreadable when it is
// there but could not be read. An unknown key reads as an empty kMissing.
FileRead ReadNotificationKey(const char16_t* printerName, const char16_t* file, const char16_t* key,
                             char16_t* value, size_t capacity);

// Integer keys store the decimal text of ParseInteger(value) (so "abc" gives
// 0, "12abc" 12); text keys store the value unchanged, an empty value as an
// empty one. instance is not used.
KeyOutcome HandleEventEnable(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleEventStartdoc(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleEventEnddoc(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleEventStartpage(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleEventEndpage(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleEventCancelprint(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleMessageEnable(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleMessageMsgpost(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleMessageMsgtype(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleMessageApptitle(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleMessageMsgname(KeyContext& context, int32_t instance, const char16_t* value);
