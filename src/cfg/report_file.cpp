// The JSON report: UTF-16 text converted to UTF-8 and escaped as JSON
// strings require, built whole in memory, then put in place of the old file
// in one step so a reader never sees half of it.
#include "cfg/report_file.h"

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "util/files.h"
#include "util/text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct JsonOutput {
  char* bytes;
  size_t capacity;
  size_t length;
  bool overflow;
};

void PutByte(JsonOutput* out, char byte) {
  if (out->length < out->capacity) {
    out->bytes[out->length++] = byte;
  } else {
    out->overflow = true;
  }
}

void PutAscii(JsonOutput* out, const char* text) {
  for (; *text != 0; ++text) PutByte(out, *text);
}

void PutUtf8(JsonOutput* out, char32_t c) {
  if (c < 0x80) {
    PutByte(out, static_cast<char>(c));
  } else if (c < 0x800) {
    PutByte(out, static_cast<char>(0xC0 | (c >> 6)));
    PutByte(out, static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    PutByte(out, static_cast<char>(0xE0 | (c >> 12)));
    PutByte(out, static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    PutByte(out, static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    PutByte(out, static_cast<char>(0xF0 | (c >> 18)));
    PutByte(out, static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    PutByte(out, static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    PutByte(out, static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void PutEscaped(JsonOutput* out, char32_t c) {
  constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case u'"': PutAscii(out, "\\\""); return;
    case u'\\': PutAscii(out, "\\\\"); return;
    case u'\n': PutAscii(out, "\\n"); return;
    case u'\r': PutAscii(out, "\\r"); return;
    case u'\t': PutAscii(out, "\\t"); return;
    default: break;
  }
  if (c >= 0x20) {
    PutUtf8(out, c);
    return;
  }
  PutAscii(out, "\\u00");
  PutByte(out, kHex[c >> 4]);
  PutByte(out, kHex[c & 0xF]);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A surrogate without its partner cannot be UTF-8 and becomes U+FFFD.
void PutString(JsonOutput* out, const char16_t* text) {
  PutByte(out, '"');
  for (size_t i = 0; i < kTextCapacity && text[i] != 0; ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < kTextCapacity && IsLowSurrogate(text[i + 1])) {
      PutEscaped(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      PutEscaped(out, kReplacement);
    } else {
      PutEscaped(out, c);
    }
  }
  PutByte(out, '"');
}

void PutList(JsonOutput* out, const TextBuffer* items, size_t count) {
  PutByte(out, '[');
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) PutAscii(out, ", ");
    PutString(out, items[i]);
  }
  PutByte(out, ']');
}

const char16_t* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::kChanged: return u"changed";
    case RunOutcome::kUnchanged: return u"unchanged";
    case RunOutcome::kNoSuchSetting: return u"no such setting";
    case RunOutcome::kNoProductPrinter: return u"no product printer";
    case RunOutcome::kFailed: return u"failed";
    case RunOutcome::kRefused: return u"refused";
  }
  return u"unchanged";
}

// "unavailable" carries the error that left the run without a lock.
void PutLockStanding(JsonOutput* out, const RunReport& report) {
  TextBuffer text;
  switch (report.lock) {
    case LockStanding::kHeld: CopyBounded(text, kTextCapacity, u"held"); break;
    case LockStanding::kTakenOver: CopyBounded(text, kTextCapacity, u"taken over"); break;
    case LockStanding::kTimedOut: CopyBounded(text, kTextCapacity, u"timed out"); break;
    case LockStanding::kUnavailable:
      FormatBounded(text, kTextCapacity, u"unavailable (error %u)", report.lockError);
      break;
    case LockStanding::kNone: CopyBounded(text, kTextCapacity, u"none"); break;
  }
  PutString(out, text);
}

}  // namespace

bool GetReportFilePath(char16_t* out, uint32_t* valueLength) {
  out[0] = 0;
  uint32_t length = plat::GetEnvironmentVariableW(kReportVariable, out, kTextCapacity);
  // Too long: the size needed, terminator included.
  if (length >= kTextCapacity) --length;
  if (valueLength != nullptr) *valueLength = length;
  if (length == 0 || length >= kTextCapacity) {
    out[0] = 0;
    return false;
  }
  return true;
}

size_t FormatReportJson(const RunReport& report, char* bytes, size_t capacity) {
  JsonOutput out{bytes, capacity, 0, false};
  PutAscii(&out, "{\"printer\": ");
  PutString(&out, report.printerUsed);
  PutAscii(&out, ", \"key\": ");
  PutString(&out, report.key);
  PutAscii(&out, ", \"outcome\": ");
  PutString(&out, OutcomeName(report.outcome));
  PutAscii(&out, ", \"reason\": ");
  PutString(&out, report.refusal);
  PutAscii(&out, ", \"asked\": ");
  PutString(&out, report.asked);
  PutAscii(&out, ", \"stored\": ");
  PutString(&out, report.stored);
  PutAscii(&out, ", \"lock\": ");
  PutLockStanding(&out, report);
  PutAscii(&out, ", \"changed\": ");
  PutList(&out, report.changed, report.changedCount);
  PutAscii(&out, ", \"failures\": ");
  PutList(&out, report.failures, report.failureCount);
  PutAscii(&out, "}\n");
  return out.overflow ? 0 : out.length;
}

bool WriteReportFile(const char16_t* path, const RunReport& report) {
  auto* bytes = static_cast<char*>(std::malloc(kReportJsonCapacity));
  if (bytes == nullptr) return false;
  const size_t length = FormatReportJson(report, bytes, kReportJsonCapacity);
  const FilePiece contents{bytes, length};
  TextBuffer temporary;
  const bool written = length != 0 && OwnTemporaryPathBeside(path, temporary) &&
                       ReplaceFileWholeThrough(path, temporary, &contents, 1);
  std::free(bytes);
  return written;
}
