// The JSON report: UTF-16 text converted to UTF-8 and escaped as JSON
// strings require, built whole in memory, then put in place of the old file
// in one step so a reader never sees half of it.
#include "cfg/report_file.h"

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "util/files.h"
#include "util/json_text.h"
#include "util/text.h"

namespace {

// Every ASCII piece of the object goes through this wrapper and every UTF-16 text through the next
// one, which hands PutJsonString kTextCapacity as the text's bound.
void PutAscii(JsonOutput* out, const char* text) { PutJsonAscii(out, text); }
void PutString(JsonOutput* out, const char16_t* text) { PutJsonString(out, text, kTextCapacity); }

// Writes a JSON array of the first count texts with ", " between them: count 0 gives "[]", and
// items "a" and "b" give ["a", "b"].
void PutList(JsonOutput* out, const TextBuffer* items, size_t count) {
  PutJsonByte(out, '[');
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) PutAscii(out, ", ");
    PutString(out, items[i]);
  }
  PutJsonByte(out, ']');
}

}  // namespace

// Each enumerator has its own name; a value outside them falls through the switch to "unchanged".
const char16_t* RunOutcomeName(RunOutcome outcome) {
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

namespace {

// "unavailable" carries the error that left the run without a lock.
void PutLockStanding(JsonOutput* out, const RunReport& report) {
  // The standing is first built as UTF-16 text in a buffer so it is escaped like every other
  // string; kUnavailable with lockError 5 gives "unavailable (error 5)".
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
  // Cleared first so that every false return leaves out as an empty string.
  out[0] = 0;
  // GetEnvironmentVariableW returns 0 when the variable is missing or empty, the value's length
  // when it fits, and the size needed otherwise.
  uint32_t length = plat::GetEnvironmentVariableW(kReportVariable, out, kTextCapacity);
  // Too long: the size needed, terminator included.
  if (length >= kTextCapacity) --length;
  // After the decrement the length is the value's own in both cases: a 300-unit value that does
  // not fit returns 301, and 300 is passed on and stays at or above kTextCapacity.
  if (valueLength != nullptr) *valueLength = length;
  if (length == 0 || length >= kTextCapacity) {
    out[0] = 0;
    return false;
  }
  return true;
}

size_t FormatReportJson(const RunReport& report, char* bytes, size_t capacity) {
  // Starts empty with no overflow; each Put appends at out.length and marks overflow when capacity
  // runs out.
  JsonOutput out{bytes, capacity, 0, false};
  PutAscii(&out, "{\"printer\": ");
  PutString(&out, report.printerUsed);
  PutAscii(&out, ", \"key\": ");
  PutString(&out, report.key);
  PutAscii(&out, ", \"outcome\": ");
  PutString(&out, RunOutcomeName(report.outcome));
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
  // On overflow the caller gets 0 rather than a cut-off object, so no half report is ever written.
  return out.overflow ? 0 : out.length;
}

bool WriteReportFile(const char16_t* path, const RunReport& report) {
  // Allocated at kReportJsonCapacity, the size the header reckons for the largest object, so a 0
  // from FormatReportJson should not occur for a full report.
  auto* bytes = static_cast<char*>(std::malloc(kReportJsonCapacity));
  if (bytes == nullptr) return false;
  const size_t length = FormatReportJson(report, bytes, kReportJsonCapacity);
  const FilePiece contents{bytes, length};
  TextBuffer temporary;
  // Short-circuits: a length of 0 or no temporary name leaves the old file untouched; the whole
  // object goes through as one piece.
  const bool written = length != 0 && OwnTemporaryPathBeside(path, temporary) &&
                       ReplaceFileWholeThrough(path, temporary, &contents, 1);
  // Freed on every path once the write was tried or skipped.
  std::free(bytes);
  return written;
}
