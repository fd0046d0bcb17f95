// Setting-key handlers of the notification files: each event.* and message.*
// key writes its one key into event.ini or message.ini of the run's printer
// at once. They leave the settings record and the save flag alone.
#pragma once

#include <cstdint>

// Integer keys store the decimal text of ParseInteger(value) (so "abc" gives
// 0, "12abc" 12); text keys store the value unchanged, an empty value as an
// empty one. instance is not used.
void HandleEventEnable(int32_t instance, const char16_t* value);
void HandleEventStartdoc(int32_t instance, const char16_t* value);
void HandleEventEnddoc(int32_t instance, const char16_t* value);
void HandleEventStartpage(int32_t instance, const char16_t* value);
void HandleEventEndpage(int32_t instance, const char16_t* value);
void HandleEventCancelprint(int32_t instance, const char16_t* value);
void HandleMessageEnable(int32_t instance, const char16_t* value);
void HandleMessageMsgpost(int32_t instance, const char16_t* value);
void HandleMessageMsgtype(int32_t instance, const char16_t* value);
void HandleMessageApptitle(int32_t instance, const char16_t* value);
void HandleMessageMsgname(int32_t instance, const char16_t* value);
