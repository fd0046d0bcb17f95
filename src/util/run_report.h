// What one run did, for the administrator's log and for automation: the
// printer, the key, the files it changed or left alone and the calls that
// failed. Writers register a file before they write it; the run compares its
// bytes afterwards, so "changed" means the bytes on the disk differ.
// A report that is not active (no log, no report file) does nothing at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/text.h"

enum class RunOutcome : uint8_t { kUnchanged, kChanged, kNoSuchSetting, kNoProductPrinter };
// How the run stood with the run lock: none asked for, held, taken over from
// a run that died, gone on without it after the wait, or none to be had.
enum class LockStanding : uint8_t { kNone, kHeld, kTakenOver, kTimedOut, kUnavailable };

constexpr size_t kReportedFiles = 16;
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
};

struct RunReport {
  bool active = false;            // a log or a report file wants the details
  TextBuffer logConfigFile = {};  // configure.ini, whose eventlog section gets the lines
  TextBuffer printerUsed = {};
  TextBuffer key = {};
  RunOutcome outcome = RunOutcome::kUnchanged;
  LockStanding lock = LockStanding::kNone;
  uint32_t lockError = 0;  // why the lock was unavailable
  WatchedFile watched[kReportedFiles] = {};
  size_t watchedCount = 0;
  TextBuffer changed[kReportedItems] = {};  // files, device modes and forms that changed
  size_t changedCount = 0;
  TextBuffer failures[kReportedItems] = {};
  size_t failureCount = 0;
};

// One line in the log (the eventlog section decides whether it is written).
void ReportLine(RunReport* report, const char16_t* format, ...);
// Takes the file's fingerprint before it is written; a path already watched
// keeps its first one. Does nothing for an inactive report.
void WatchFile(RunReport* report, const char16_t* path);
// A change outside the files (a device mode, the forms), logged and listed.
void ReportChange(RunReport* report, const char16_t* what);
// A failed write or spooler call with its error code, logged and listed.
void ReportFailure(RunReport* report, const char16_t* call, const char16_t* target,
                   uint32_t errorCode);
// Compares every watched file with its fingerprint: a changed one is listed
// and logged as written, an unchanged one logged as left alone.
void SettleWatchedFiles(RunReport* report);

FileFingerprint FingerprintOf(const char16_t* path);
