// E-mail settings of a printer: email.ini (section email) and the message
// text in emailbody.txt, both in the printer folder. Each email.* setting
// key loads the e-mail record, changes one field, writes the record back at
// once and releases it; email.body writes emailbody.txt alone. The settings
// record and its save never touch these files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/key_context.h"
#include "util/numbers.h"
#include "util/text.h"

struct RunReport;

// The e-mail record: every key of section email, and the message text.
struct EmailRecord {
  int32_t enable;
  int32_t method;  // 0, 1 or 2; the automatic settings apply to 0
  int32_t port;
  TextBuffer from;
  TextBuffer to;  // one text, however many addresses it names
  TextBuffer cc;
  TextBuffer bcc;
  TextBuffer displayname;
  TextBuffer servername;
  TextBuffer username;
  TextBuffer password;  // plain; stored scrambled
  TextBuffer profile;
  int32_t priority;  // 0 to 3
  int32_t ssl;
  int32_t auth;  // 0 to 4
  int32_t mime;
  int32_t html;
  int32_t encoding;  // message character set, 0 to 22
  TextBuffer subject;
  int32_t autoconnect;
  TextBuffer attach;
  int32_t zip;
  int32_t maxsize;   // 0 to 10
  int32_t maxfiles;  // 0 to 500
  int32_t deletefiles;
  int32_t mxautosettings;
  int32_t interactive;
  int32_t sharedsession;
  int32_t resolve;

  // The text of emailbody.txt: bodyLength UTF-16 units at body, zero
  // characters included, or body == nullptr when the file is missing,
  // empty or unreadable. It lives in the record's own block.
  const char16_t* body;
  size_t bodyLength;
  // The file already holds body exactly as Write e-mail body would write
  // it (FF FE, then the text in UTF-16LE).
  bool bodyFileIsUtf16Le;
  // emailbody.txt is there but could not be read whole: it is left alone.
  bool bodyUnreadable;
  // Why, as the failed call left it (0 when the file changed size while read).
  uint32_t bodyReadError;
};

// Takes the record's block (sized for the body as well) and fills it from
// the printer's files: the defaults, then email.ini, then the rules after
// loading (also when email.ini is missing). nullptr when the memory cannot
// be had or when email.ini is there but cannot be read (a key then changes
// nothing; the error into *readError when given, also when a read after
// the file was opened failed).
EmailRecord* LoadEmailSettings(const char16_t* printerName, uint32_t* readError = nullptr);
// Rewrites emailbody.txt with body (bodyLength units) when body is given
// and leaves it alone otherwise; then writes the twenty keys of email.ini
// that the tool writes, in their order, into a file made as UTF-16LE when it
// is missing. A password whose stored form would not fit is not written
// (the stored one stays) and is reported. False when a file could not be
// written; the report (when given) names the failed call.
bool SaveEmailSettings(const char16_t* printerName, const EmailRecord& record, const char16_t* body,
                       size_t bodyLength, RunReport* report = nullptr);
// Replaces emailbody.txt with FF FE and the text in UTF-16LE (no terminator).
bool WriteEmailBody(const char16_t* printerName, const char16_t* body, size_t bodyLength,
                    RunReport* report = nullptr);
void ReleaseEmailSettings(EmailRecord* record);

// ---- setting-key handlers ----------------------------------------------------
using EmailChange = void (*)(EmailRecord* record, const char16_t* value);
// The changed field as text, as a later run loads it.
using EmailStored = void (*)(const EmailRecord& record, char16_t* stored);
// Load, change, bring each value into its range, save with the body as
// loaded, release; then the field as the next load gives it is reported as
// stored.
void ChangeEmailSettings(KeyContext& context, EmailChange change, const char16_t* value,
                         EmailStored stored);

// The value as ParseInteger reads it, brought into its range as the load
// does (the automatic settings of method 0 apply at the next load).
template <int32_t EmailRecord::*Field>
KeyOutcome SetEmailInteger(KeyContext& context, int32_t, const char16_t* value) {
  ChangeEmailSettings(
      context, [](EmailRecord* r, const char16_t* v) { r->*Field = ParseInteger(v); }, value,
      [](const EmailRecord& r, char16_t* out) {
        FormatBounded(out, kTextCapacity, u"%d", r.*Field);
      });
  return {};
}

// The value cut to 259 characters.
template <TextBuffer EmailRecord::*Field>
KeyOutcome SetEmailText(KeyContext& context, int32_t, const char16_t* value) {
  ChangeEmailSettings(
      context, [](EmailRecord* r, const char16_t* v) { CopyBounded(r->*Field, kTextCapacity, v); },
      value,
      [](const EmailRecord& r, char16_t* out) { CopyBounded(out, kTextCapacity, r.*Field); });
  return {};
}

// email.maxsize: above 10, or negative, becomes 10.
KeyOutcome HandleEmailMaxSize(KeyContext& context, int32_t instance, const char16_t* value);
// email.password: stored scrambled; a password of more than 93 characters
// is refused (reported, nothing written).
KeyOutcome HandleEmailPassword(KeyContext& context, int32_t instance, const char16_t* value);
// email.body: emailbody.txt replaced by the value; email.ini untouched.
KeyOutcome HandleEmailBody(KeyContext& context, int32_t instance, const char16_t* value);
