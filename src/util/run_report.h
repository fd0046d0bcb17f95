// What one run did, for the administrator's log and for automation: the
// printer, the key, the files it changed or left alone and the calls that
// failed. Writers register a file before they write it; the run compares its
// bytes afterwards, so "changed" means the bytes on the disk differ.
// A report that is not active (no log, no report file) does nothing at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/text.h"

// kFailed: the run meant to change something and a call that changes state
// failed; kRefused: the value was refused before anything was written.
enum class RunOutcome : uint8_t {
  kUnchanged,
  kChanged,
  kNoSuchSetting,
  kNoProductPrinter,
  kFailed,
  kRefused
};
// How the run stood with the run lock: none asked for, held, taken over from
// a run that died, gone on without it after the wait, or none to be had.
enum class LockStanding : uint8_t { kNone, kHeld, kTakenOver, kTimedOut, kUnavailable };

// Every settings file, the e-mail body, the template and the description file.
constexpr size_t kReportedFiles = 24;
constexpr size_t kReportedItems = 16;

// A file's contents as seen before the run wrote it.
struct FileFingerprint {
  bool exists = false;
  uint64_t size = 0;
  uint64_t hash = 0;
};

struct WatchedFile {
  TextBuffer path = {};
  FileFingerprint before;
  bool written = false;     // false: only observed (a load may create or seed it)
  bool failed = false;      // a write of it failed
  bool unreadable = false;  // it could not be read, so it was left alone
};

struct RunReport {
  bool active = false;            // a log or a report file wants the details
  TextBuffer logConfigFile = {};  // configure.ini, whose eventlog section gets the lines
  TextBuffer printerUsed = {};
  TextBuffer key = {};
  RunOutcome outcome = RunOutcome::kUnchanged;
  TextBuffer asked = {};    // the value as given
  TextBuffer stored = {};   // the value as a later run reads it
  TextBuffer refusal = {};  // why the value was refused (outcome kRefused)
  LockStanding lock = LockStanding::kNone;
  uint32_t lockError = 0;  // why the lock was unavailable
  WatchedFile watched[kReportedFiles] = {};
  size_t watchedCount = 0;
  TextBuffer changed[kReportedItems] = {};  // files, device modes and forms that changed
  size_t changedCount = 0;
  TextBuffer failures[kReportedItems] = {};
  size_t failureCount = 0;
  bool settled = false;
};

// One line in the log (the eventlog section decides whether it is written).
void ReportLine(RunReport* report, const char16_t* format, ...);
// Takes the file's fingerprint before it is written; a path already watched
// keeps its first one. Does nothing for an inactive report.
void WatchFile(RunReport* report, const char16_t* path);
// The same for a file the run may create or seed without writing it itself:
// a change counts, an unchanged file is not logged.
void ObserveFile(RunReport* report, const char16_t* path);
// A change outside the files (a device mode, the forms), logged and listed.
void ReportChange(RunReport* report, const char16_t* what);
// A failed write or spooler call with its error code, logged and listed; a
// watched file of that path is no longer said to hold its contents already.
void ReportFailure(RunReport* report, const char16_t* call, const char16_t* target,
                   uint32_t errorCode);
// A call's result: false reports the failure with the thread's last error.
bool ReportedCall(RunReport* report, bool succeeded, const char16_t* call, const char16_t* target);
// A file the run meant to change but could not read, so left it alone.
void ReportUnreadFile(RunReport* report, const char16_t* path, uint32_t errorCode);
// The value refused before anything was written, and why (outcome kRefused).
void ReportRefusal(RunReport* report, const char16_t* reason);
// The value as given and as a later run reads it, logged and kept.
void ReportStored(RunReport* report, const char16_t* asked, const char16_t* stored);
// Compares every watched file with its fingerprint: a changed one is listed
// and logged as written, an unchanged one logged as left alone. Once only.
void SettleWatchedFiles(RunReport* report);
// The outcome from what the run did, once it is over.
void SettleOutcome(RunReport* report);

FileFingerprint FingerprintOf(const char16_t* path);
bool SameFingerprint(const FileFingerprint& a, const FileFingerprint& b);
