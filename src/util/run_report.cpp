// The run report: log lines through the eventlog section, fingerprints of the
// files the run writes, and the lists the report file is made from.
#include "util/run_report.h"

#include <cstdarg>
#include <cstdlib>

#include "platform/platform.h"
#include "util/files.h"
#include "util/log.h"

namespace {

// Room for 1024 characters of line plus the terminator. LogPrint puts "ovrixcfg: " in front and
// cuts its message at 1024, so the end of a long line is lost.
constexpr size_t kLineCapacity = 1025;
// 64 << 20 = 67,108,864 bytes, the limit ReadFileWhole is given when a file is hashed.
constexpr size_t kLargestFingerprinted = size_t{64} << 20;
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

void AddItem(TextBuffer* items, size_t* count, const char16_t* text) {
  // Items past kReportedItems are dropped without notice, and the count stops there.
  if (*count >= kReportedItems) return;
  CopyBounded(items[*count], kTextCapacity, text);
  ++*count;
}

// A write that left the bytes as they were either wrote the same contents or
// was refused; a read-only file is the refusal the tool itself leaves in place.
const char16_t* UnchangedReason(const WatchedFile& file) {
  // Checked in this order, so a read-only file whose write also failed is reported as read-only.
  if (file.unreadable) return u"it could not be read";
  const uint32_t attributes = plat::GetFileAttributesW(file.path);
  if (attributes != plat::kInvalidFileAttributes && (attributes & plat::kFileAttributeReadOnly)) {
    return u"it is read-only";
  }
  if (file.failed) return u"its write failed";
  return u"it holds these contents already";
}

}  // namespace

void ReportLine(RunReport* report, const char16_t* format, ...) {
  if (report == nullptr || !report->active) return;
  auto* line = static_cast<char16_t*>(std::malloc(kLineCapacity * sizeof(char16_t)));
  if (line == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  FormatBoundedV(line, kLineCapacity, format, arguments);
  va_end(arguments);
  // The formatted line is passed as an argument to %s, so percent signs in it are not read as
  // format a second time.
  LogPrint(report->logConfigFile, u"ovrixcfg: %s", line);
  std::free(line);
}

bool SameFingerprint(const FileFingerprint& a, const FileFingerprint& b) {
  return a.exists == b.exists && a.size == b.size && a.hash == b.hash;
}

// A file that cannot be read whole counts by its size alone.
FileFingerprint FingerprintOf(const char16_t* path) {
  FileFingerprint print;
  print.exists = FileExists(path);
  if (!print.exists) return print;
  uint32_t high = 0;
  // The size joins its two 32-bit halves: high 1 and low 16 give 4,294,967,312.
  print.size = FileSizeOf(path, &high) | (uint64_t{high} << 32);
  char* bytes = nullptr;
  size_t size = 0;
  // When the file cannot be read whole, the hash keeps its default, and comparisons rest on
  // existence and size.
  if (!ReadFileWhole(path, kLargestFingerprinted, &bytes, &size)) return print;
  uint64_t hash = kFnvOffset;
  for (size_t i = 0; i < size; ++i) {
    // FNV-1a: each byte is XORed in, then the product wraps modulo 2^64.
    hash = (hash ^ static_cast<unsigned char>(bytes[i])) * kFnvPrime;
  }
  std::free(bytes);
  print.hash = hash;
  return print;
}

namespace {

WatchedFile* FindWatched(RunReport* report, const char16_t* path) {
  for (size_t i = 0; i < report->watchedCount; ++i) {
    if (TextEquals(report->watched[i].path, path)) return &report->watched[i];
  }
  return nullptr;
}

WatchedFile* AddWatched(RunReport* report, const char16_t* path) {
  if (report == nullptr || !report->active || path == nullptr || path[0] == 0) return nullptr;
  WatchedFile* known = FindWatched(report, path);
  // The before fingerprint is taken at the first watch only, and a repeat returns that entry
  // unchanged. Once kReportedFiles paths are watched, a new path gets nullptr and is never
  // reported.
  if (known != nullptr || report->watchedCount >= kReportedFiles) return known;
  WatchedFile& file = report->watched[report->watchedCount++];
  CopyBounded(file.path, kTextCapacity, path);
  file.before = FingerprintOf(path);
  return &file;
}

}  // namespace

void WatchFile(RunReport* report, const char16_t* path) {
  WatchedFile* file = AddWatched(report, path);
  // Marked written, so the file is named in the report even when its bytes come out the same.
  if (file != nullptr) file->written = true;
}

void ObserveFile(RunReport* report, const char16_t* path) { AddWatched(report, path); }

void ReportChange(RunReport* report, const char16_t* what) {
  if (report == nullptr || !report->active) return;
  ReportLine(report, u"changed %s", what);
  AddItem(report->changed, &report->changedCount, what);
}

void ReportFailure(RunReport* report, const char16_t* call, const char16_t* target,
                   uint32_t errorCode) {
  if (report == nullptr || !report->active) return;
  TextBuffer failure;
  FormatBounded(failure, kTextCapacity, u"%s %s failed, error %u", call, target, errorCode);
  ReportLine(report, u"%s", failure);
  AddItem(report->failures, &report->failureCount, failure);
  // The failure also flags the watched file of that path, so settling can explain why it stayed as
  // it was.
  WatchedFile* file = FindWatched(report, target);
  if (file != nullptr) file->failed = true;
}

bool ReportedCall(RunReport* report, bool succeeded, const char16_t* call, const char16_t* target) {
  // GetLastError is evaluated as an argument, before ReportFailure logs anything that could change
  // it.
  if (!succeeded) ReportFailure(report, call, target, plat::GetLastError());
  return succeeded;
}

void ReportUnreadFile(RunReport* report, const char16_t* path, uint32_t errorCode) {
  if (report == nullptr || !report->active) return;
  ReportFailure(report, u"reading", path, errorCode);
  // Watching the file gives it a before fingerprint, so settling names it as one that could not be
  // read.
  WatchedFile* file = AddWatched(report, path);
  if (file != nullptr) file->unreadable = true;
}

void ReportRefusal(RunReport* report, const char16_t* reason) {
  if (report == nullptr || !report->active) return;
  // asked holds whatever ReportStored last copied; the refusal text and the kRefused outcome are
  // set here.
  ReportLine(report, u"value \"%s\" refused: %s", report->asked, reason);
  CopyBounded(report->refusal, kTextCapacity, reason);
  report->outcome = RunOutcome::kRefused;
}

void ReportStored(RunReport* report, const char16_t* asked, const char16_t* stored) {
  if (report == nullptr || !report->active) return;
  ReportLine(report, u"asked %s, stored %s", asked, stored);
  CopyBounded(report->asked, kTextCapacity, asked);
  CopyBounded(report->stored, kTextCapacity, stored);
}

void SettleWatchedFiles(RunReport* report) {
  if (report == nullptr || !report->active || report->settled) return;
  // Set before the loop, so a second call adds no changed items twice.
  report->settled = true;
  for (size_t i = 0; i < report->watchedCount; ++i) {
    const WatchedFile& file = report->watched[i];
    // The after fingerprint is taken now, so a file written with the bytes it already had matches
    // and is reported as left alone, with its reason.
    if (SameFingerprint(file.before, FingerprintOf(file.path))) {
      if (file.written || file.failed || file.unreadable) {
        ReportLine(report, u"left %s alone: %s", file.path, UnchangedReason(file));
      }
    } else {
      ReportLine(report, file.before.exists ? u"wrote %s" : u"created %s", file.path);
      AddItem(report->changed, &report->changedCount, file.path);
    }
  }
}

// A refusal and a key no row matches stand; otherwise a failed call makes
// the run failed even when something else changed.
void SettleOutcome(RunReport* report) {
  // Only an unchanged outcome is settled. changedCount includes the files SettleWatchedFiles
  // found, so that call must come first for written files to count.
  if (report == nullptr || report->outcome != RunOutcome::kUnchanged) return;
  if (report->failureCount != 0) {
    report->outcome = RunOutcome::kFailed;
  } else if (report->changedCount != 0) {
    report->outcome = RunOutcome::kChanged;
  }
}
