// Setting-key handlers of the notification files: each event.* and message.*
// key writes its one key into event.ini or message.ini of the run's printer
// at once. They leave the settings record and the save flag alone.
#pragma once

#include <cstdint>

struct Run;

// Integer keys store the decimal text of ParseInteger(value) (so "abc" gives
// 0, "12abc" 12); text keys store the value unchanged, an empty value as an
// empty one. instance is not used.
void HandleEventEnable(Run& run, int32_t instance, const char16_t* value);
void HandleEventStartdoc(Run& run, int32_t instance, const char16_t* value);
void HandleEventEnddoc(Run& run, int32_t instance, const char16_t* value);
void HandleEventStartpage(Run& run, int32_t instance, const char16_t* value);
void HandleEventEndpage(Run& run, int32_t instance, const char16_t* value);
void HandleEventCancelprint(Run& run, int32_t instance, const char16_t* value);
void HandleMessageEnable(Run& run, int32_t instance, const char16_t* value);
void HandleMessageMsgpost(Run& run, int32_t instance, const char16_t* value);
void HandleMessageMsgtype(Run& run, int32_t instance, const char16_t* value);
void HandleMessageApptitle(Run& run, int32_t instance, const char16_t* value);
void HandleMessageMsgname(Run& run, int32_t instance, const char16_t* value);
