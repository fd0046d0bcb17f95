// Readers of the keys whose values live outside the settings record: the
// e-mail, watermark and redirection files (each loaded once per reading, by
// the loader their keys use), the event and message entries, and the direct
// writes of general.ini and sentineltemplate.txt. Each gives the value as
// the key's last run reported it stored, in a form the key takes again.
// A file that is there but cannot be read gives kUnreadable and no value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cfg/key_reading.h"
#include "features/email_settings.h"

// ---- e-mail: the record as LoadEmailSettings gives it (the ranges and the
// automatic settings of method 0 applied, so with method 0 port, ssl and
// auth read 25, 0 and 0 whatever email.ini holds). ----------------------------
KeyRead ReadEmailIntegerField(KeyReading& reading, int32_t EmailRecord::*field, char16_t* value,
                              size_t capacity);
KeyRead ReadEmailTextField(KeyReading& reading, TextBuffer EmailRecord::*field, char16_t* value,
                           size_t capacity);

template <int32_t EmailRecord::*Field>
KeyRead ReadEmailInteger(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadEmailIntegerField(reading, Field, value, capacity);
}
template <TextBuffer EmailRecord::*Field>
KeyRead ReadEmailText(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadEmailTextField(reading, Field, value, capacity);
}
// kSecret, with "set" when a password is stored and "" when none is; the
// password itself is never given.
KeyRead ReadEmailPassword(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
// The whole message text of emailbody.txt, decoded as the loader decodes it
// ("" without the file). A text longer than capacity - 1 units is cut there
// (before a surrogate pair it would split) and still reads as kValue: give
// a buffer of the file's size to be sure of the whole. A zero character in
// the text ends it in the buffer. kUnreadable when emailbody.txt or
// email.ini cannot be read.
KeyRead ReadEmailBody(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);

// ---- watermarks: the master switch from section watermark, the numbered
// keys from entry instance of the list as LoadWatermarks gives it (the
// load's rules applied; style and colour built back into text). ---------------
KeyRead ReadWatermarkEnable(KeyReading& reading, int32_t instance, char16_t* value,
                            size_t capacity);
KeyRead ReadWatermarkEntryType(KeyReading& reading, int32_t instance, char16_t* value,
                               size_t capacity);
KeyRead ReadWatermarkEntryEnable(KeyReading& reading, int32_t instance, char16_t* value,
                                 size_t capacity);
KeyRead ReadWatermarkEntryDisplayName(KeyReading& reading, int32_t instance, char16_t* value,
                                      size_t capacity);
KeyRead ReadWatermarkEntryWatermark(KeyReading& reading, int32_t instance, char16_t* value,
                                    size_t capacity);
KeyRead ReadWatermarkEntryFont(KeyReading& reading, int32_t instance, char16_t* value,
                               size_t capacity);
KeyRead ReadWatermarkEntryPageRange(KeyReading& reading, int32_t instance, char16_t* value,
                                    size_t capacity);
KeyRead ReadWatermarkEntrySize(KeyReading& reading, int32_t instance, char16_t* value,
                               size_t capacity);
KeyRead ReadWatermarkEntryOpacity(KeyReading& reading, int32_t instance, char16_t* value,
                                  size_t capacity);
KeyRead ReadWatermarkEntryAngle(KeyReading& reading, int32_t instance, char16_t* value,
                                size_t capacity);
KeyRead ReadWatermarkEntryPosition(KeyReading& reading, int32_t instance, char16_t* value,
                                   size_t capacity);
KeyRead ReadWatermarkEntryOffsetX(KeyReading& reading, int32_t instance, char16_t* value,
                                  size_t capacity);
KeyRead ReadWatermarkEntryOffsetY(KeyReading& reading, int32_t instance, char16_t* value,
                                  size_t capacity);
KeyRead ReadWatermarkEntryColor(KeyReading& reading, int32_t instance, char16_t* value,
                                size_t capacity);
KeyRead ReadWatermarkEntryStyle(KeyReading& reading, int32_t instance, char16_t* value,
                                size_t capacity);

// ---- printer redirection: the master switch from section
// printerredirection, the rest from the list as LoadRedirection gives it
// (copies bounded, names trimmed, targets the spooler does not list or that
// are the product's own printers cleared). ----------------------------------
KeyRead ReadRedirectionEnable(KeyReading& reading, int32_t instance, char16_t* value,
                              size_t capacity);
KeyRead ReadRedirectionFit(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadRedirectionCopies(KeyReading& reading, int32_t instance, char16_t* value,
                              size_t capacity);
KeyRead ReadRedirectionTargetEnable(KeyReading& reading, int32_t instance, char16_t* value,
                                    size_t capacity);
KeyRead ReadRedirectionTargetName(KeyReading& reading, int32_t instance, char16_t* value,
                                  size_t capacity);

// ---- event.ini and message.ini: the entry the key writes, read back (the
// platform's section match, which ignores letter case); a missing file or
// entry reads as the settings load's default. -------------------------------
KeyRead ReadEventEnable(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadEventStartdoc(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadEventEnddoc(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadEventStartpage(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadEventEndpage(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadEventCancelprint(KeyReading& reading, int32_t instance, char16_t* value,
                             size_t capacity);
KeyRead ReadMessageEnable(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadMessageMsgpost(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadMessageMsgtype(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadMessageApptitle(KeyReading& reading, int32_t instance, char16_t* value,
                            size_t capacity);
KeyRead ReadMessageMsgname(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);

// ---- direct writes ---------------------------------------------------------
// general.hideui and general.stsdialogpos: the key's text in section general
// of the general.ini a run loads (the printer's, else the default folder's
// copy the load would seed it from; nothing is seeded here). Without the
// entry, hideui reads as the four words of its default (all parts hidden),
// stsdialogpos as "".
KeyRead ReadHideUi(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadStsDialogPos(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
// general.sentineltemplate: the text of sentineltemplate.txt decoded by its
// mark (ANSI without one), "" without the file; line breaks kept. A text
// longer than capacity - 1 units is cut as the e-mail body is.
KeyRead ReadSentinelTemplate(KeyReading& reading, int32_t instance, char16_t* value,
                             size_t capacity);
