// Readers of the notification files event.ini and message.ini. Their keys
// count only in the section of the file's own name (matched by hash, so
// letter case matters); neither file is seeded from the default folder.
#include "store/reader_frame.h"
#include "store/settings_readers.h"

namespace {

using R = SettingsRecord;

constexpr KeyRow kEventKeys[] = {
    {"enable", Integer<&R::event_enable>}, {"startdoc", Text<&R::event_startdoc>},
    {"enddoc", Text<&R::event_enddoc>},    {"startpage", Text<&R::event_startpage>},
    {"endpage", Text<&R::event_endpage>},  {"cancelprint", Text<&R::event_cancelprint>},
};
static_assert(HashesDistinct(kEventKeys));

constexpr KeyRow kMessageKeys[] = {
    {"enable", Integer<&R::message_enable>},   {"msgtype", Integer<&R::message_msgtype>},
    {"msgpost", Integer<&R::message_msgpost>}, {"msgname", Text<&R::message_msgname>},
    {"apptitle", Text<&R::message_apptitle>},
};
static_assert(HashesDistinct(kMessageKeys));

}  // namespace

bool ReadEventIni(const char16_t* path, SettingsRecord* record) {
  return ReadSettingsFile(path, record, Seeding::kNoSeeding, SetEventIniDefaults,
                          OnlyInSection<HashName("event"), kEventKeys>);
}

bool ReadMessageIni(const char16_t* path, SettingsRecord* record) {
  return ReadSettingsFile(path, record, Seeding::kNoSeeding, SetMessageIniDefaults,
                          OnlyInSection<HashName("message"), kMessageKeys>);
}
