// set: a file of assignments applied in file order under one hold of the run
// lock, each line exactly as a run of ovrixcfg with that line would apply
// it. The whole file is checked before anything is written.
#include <cstdlib>
#include <iterator>
#include <new>
#include <utility>

#include "cfg/key_reading.h"
#include "cfg/report_file.h"
#include "cfg/run.h"
#include "cfg/run_lock.h"
#include "cfg/run_record.h"
#include "cfg/setting_keys.h"
#include "ctl/assignment_check.h"
#include "ctl/assignment_file.h"
#include "ctl/assignment_json.h"
#include "ctl/ctl_session.h"
#include "ctl/set_flow.h"
#include "platform/platform.h"
#include "store/settings_io.h"
#include "util/files.h"
#include "util/run_report.h"

// Standard input read to its end, at most one byte more than a file may hold.
bool ReadStandardInput(char** bytes, size_t* size) {
  const plat::Handle input = plat::GetStdHandle(plat::kStdInputHandle);
  *bytes = static_cast<char*>(std::malloc(kMaxAssignmentFileBytes + 1));
  *size = 0;
  if (*bytes == nullptr || input == nullptr || input == plat::kInvalidHandle) return false;
  while (*size <= kMaxAssignmentFileBytes) {
    uint32_t read = 0;
    const uint32_t room = static_cast<uint32_t>(kMaxAssignmentFileBytes + 1 - *size);
    if (!plat::ReadFile(input, *bytes + *size, room, &read) || read == 0) break;
    *size += read;
  }
  return true;
}

namespace {

// The file's bytes; an empty file is read as no bytes (and then refused as
// holding no assignment).
bool ReadAssignmentBytes(CtlSession& session, const char16_t* name, char** bytes, size_t* size) {
  *bytes = nullptr;
  *size = 0;
  if (TextEquals(name, u"-")) return ReadStandardInput(bytes, size);
  TextBuffer path;
  const uint32_t length = plat::GetFullPathNameW(name, kTextCapacity, path);
  if (length == 0 || length >= kTextCapacity) {
    PrintError(session, u"%s: not a path of at most %u characters", name,
               static_cast<uint32_t>(kTextCapacity - 1));
    return false;
  }
  uint32_t low = 0;
  uint32_t high = 0;
  uint32_t error = 0;
  if (!OpenedFileSize(path, &low, &high, &error)) {
    PrintError(session, u"%s cannot be read (error %u)", path, error);
    return false;
  }
  if (high != 0 || low > kMaxAssignmentFileBytes) {
    PrintError(session, u"%s: the file is larger than 16 MiB", path);
    return false;
  }
  if (low == 0 || ReadFileWhole(path, kMaxAssignmentFileBytes, bytes, size)) return true;
  PrintError(session, u"%s cannot be read (error %u)", path, plat::GetLastError());
  return false;
}

}  // namespace

void PrintFaults(CtlSession& session, const char16_t* name, const AssignmentFile& file,
                 bool closingLine) {
  if (file.fileFault != AssignmentFault::kNone) {
    TextBuffer why;
    CopyAscii(why, kTextCapacity, AssignmentFaultText(file.fileFault));
    PrintError(session, u"%s: %s", name, why);
  }
  for (uint32_t i = 0; i < file.faultCount; ++i) {
    TextBuffer why;
    CopyAscii(why, kTextCapacity, AssignmentFaultText(file.faults[i].fault));
    const char16_t* key = file.faults[i].key;
    if (key != nullptr) {
      PrintError(session, u"%s, line %u, %s: %s", name, file.faults[i].lineNumber, key, why);
    } else {
      PrintError(session, u"%s, line %u: %s", name, file.faults[i].lineNumber, why);
    }
  }
  if (file.faultsUnlisted != 0) {
    PrintError(session, u"%s: %u more faulty lines", name, file.faultsUnlisted);
  }
  if (closingLine) PrintError(session, u"nothing was changed");
}

namespace {

// Reads and checks the whole file; false (the faults printed) when any
// line is bad.
bool LoadAssignments(CtlSession& session, AssignmentFile* file) {
  const char16_t* name = session.options.operands[0];
  char* bytes = nullptr;
  size_t size = 0;
  if (!ReadAssignmentBytes(session, name, &bytes, &size)) {
    std::free(bytes);
    return false;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  bool good = session.options.json ? ReadAssignmentJson(data, size, file)
                                   : ReadAssignmentFile(data, size, file);
  std::free(bytes);
  good = CheckAssignmentKeys(file) && good;
  if (!good) PrintFaults(session, name, *file);
  return good;
}

// What one line did.
struct LineResult {
  RunOutcome outcome;
  KeyRead before;
  KeyRead after;
};

}  // namespace

// The files of every line's report, each with its fingerprint from before
// the first line that watched it: the set's change is the end against the
// start.
struct SetWatch {
  WatchedFile files[kReportedFiles * 4];
  size_t count = 0;
  TextBuffer others[kReportedItems];  // device modes and forms that changed
  size_t otherCount = 0;
  TextBuffer failures[kReportedItems];
  size_t failureCount = 0;
  RunReport lock;  // how the set stood with the run lock (and the log it wrote)
};

namespace {

void AddUnique(TextBuffer* items, size_t* count, size_t capacity, const char16_t* item) {
  for (size_t i = 0; i < *count; ++i) {
    if (TextEquals(items[i], item)) return;
  }
  if (*count < capacity) CopyBounded(items[(*count)++], kTextCapacity, item);
}

bool Watched(const SetWatch& watch, const char16_t* path) {
  for (size_t i = 0; i < watch.count; ++i) {
    if (plat::lstrcmpiW(watch.files[i].path, path) == 0) return true;
  }
  return false;
}

void GatherLine(SetWatch* watch, const RunReport& report) {
  for (size_t i = 0; i < report.watchedCount; ++i) {
    if (Watched(*watch, report.watched[i].path)) continue;
    if (watch->count < std::size(watch->files)) watch->files[watch->count++] = report.watched[i];
  }
  for (size_t i = 0; i < report.changedCount; ++i) {
    if (!Watched(*watch, report.changed[i])) {
      AddUnique(watch->others, &watch->otherCount, kReportedItems, report.changed[i]);
    }
  }
  for (size_t i = 0; i < report.failureCount; ++i) {
    AddUnique(watch->failures, &watch->failureCount, kReportedItems, report.failures[i]);
  }
}

}  // namespace

LineKey KeyOf(const Assignment& line) {
  LineKey key{nullptr, line.instance};
  size_t rowCount = 0;
  const SettingKey* rows = SettingKeyTable(&rowCount);
  const int32_t row = line.row >= 0 ? line.row : FindSettingRow(line.key, &key.instance);
  if (row >= 0) key.row = &rows[row];
  return key;
}

// The line's key read through a reading that keeps what it loaded, so that
// many keys read in a row load the printer's files once.
KeyRead ReadThrough(KeyReading& reading, const LineKey& key, char16_t* value, size_t capacity) {
  const SettingKey& row = *key.row;
  return row.reader != nullptr ? row.reader(reading, key.instance, value, capacity)
                               : KeyRead::kAction;
}

namespace {

// The line's key read back: from the printer's files, or from the settings
// record a batch of keys holds in memory (when given).
KeyRead ReadOne(CtlSession& session, const LineKey& key, char16_t* value, Run* batch = nullptr,
                size_t capacity = kCtlValueCapacity) {
  KeyReading reading;
  reading.printerName = session.printer;
  if (batch != nullptr) {
    reading.settings = &batch->settings;
    reading.settingsTried = true;
    reading.unreadable = batch->unreadable;
  }
  const KeyRead read = ReadThrough(reading, key, value, capacity);
  if (batch != nullptr) reading.settings = nullptr;  // the batch's, not the reading's
  ReleaseKeyReading(&reading);
  return read;
}

// A run on the session's printer whose report is always kept, logged as a
// run of ovrixcfg logs; nullptr when memory runs out.
Run* NewSetRun(CtlSession& session, const Assignment& line) {
  Run* run = new (std::nothrow) Run;
  if (run == nullptr) return nullptr;
  run->report.active = true;
  CopyBounded(run->report.logConfigFile, kTextCapacity, session.logConfigFile);
  CopyBounded(run->printerName, kTextCapacity, session.printer);
  CopyBounded(run->report.printerUsed, kTextCapacity, session.printer);
  CopyBounded(run->report.key, kTextCapacity, line.key);
  CopyBounded(run->report.asked, kTextCapacity, line.value);
  ReportLine(&run->report, u"printer used: \"%s\", named to ovrixctl set", session.printer);
  return run;
}

// One line as a run of ovrixcfg applies it, with its own report.
RunOutcome ApplyLine(CtlSession& session, const Assignment& line, SetWatch* watch) {
  Run* run = NewSetRun(session, line);
  if (run == nullptr) return RunOutcome::kFailed;
  ApplyAssignment(*run, line.key, line.value);
  SettleWatchedFiles(&run->report);
  SettleOutcome(&run->report);
  GatherLine(watch, run->report);
  const RunOutcome outcome = run->report.outcome;
  delete run;
  return outcome;
}

void PrintValue(CtlSession& session, KeyRead read, const char16_t* value) {
  switch (read) {
    case KeyRead::kValue: PrintJsonString(session, value, kCtlValueCapacity); return;
    case KeyRead::kSecret:
      PrintAscii(session, value[0] != 0 ? "\"(set)\"" : "\"(not set)\"");
      return;
    default: PrintAscii(session, "null"); return;
  }
}

void PrintLineResult(CtlSession& session, const Assignment& line, const LineResult& result,
                     const char16_t* before, const char16_t* after, bool first) {
  const bool secret = result.before == KeyRead::kSecret;
  if (session.options.json) {
    PrintAscii(session, first ? "{\"key\": " : ", {\"key\": ");
    PrintJsonString(session, line.key);
    PrintAscii(session, ", \"before\": ");
    PrintValue(session, result.before, before);
    PrintAscii(session, ", \"asked\": ");
    PrintJsonString(session, secret ? u"(not shown)" : line.value);
    PrintAscii(session, ", \"stored\": ");
    PrintValue(session, result.after, after);
    PrintAscii(session, ", \"outcome\": ");
    PrintJsonString(session, RunOutcomeName(result.outcome));
    PrintAscii(session, "}");
    return;
  }
  PrintText(session, line.key);
  PrintAscii(session, ": ");
  PrintText(session, RunOutcomeName(result.outcome));
  if (!secret) {
    PrintAscii(session, "; before ");
    PrintText(session, result.before == KeyRead::kValue ? before : u"(none)", kCtlValueCapacity);
    PrintAscii(session, ", asked ");
    PrintText(session, line.value, kCtlValueCapacity);
    PrintAscii(session, ", stored ");
    PrintText(session, result.after == KeyRead::kValue ? after : u"(none)", kCtlValueCapacity);
  }
  PrintAscii(session, "\n");
}

// The files whose bytes differ from before the first line, and the device
// modes and forms a line changed.
size_t ChangedAtTheEnd(const SetWatch& watch, TextBuffer* changed, size_t capacity) {
  size_t count = 0;
  for (size_t i = 0; i < watch.count; ++i) {
    const WatchedFile& file = watch.files[i];
    const FileFingerprint now = FingerprintOf(file.path);
    if (!SameFingerprint(file.before, now)) AddUnique(changed, &count, capacity, file.path);
  }
  for (size_t i = 0; i < watch.otherCount; ++i)
    AddUnique(changed, &count, capacity, watch.others[i]);
  return count;
}

void PrintList(CtlSession& session, const char* title, const TextBuffer* items, size_t count) {
  if (session.options.json) {
    PrintAscii(session, title);
    PrintAscii(session, "[");
    for (size_t i = 0; i < count; ++i) {
      if (i != 0) PrintAscii(session, ", ");
      PrintJsonString(session, items[i]);
    }
    PrintAscii(session, "]");
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    PrintAscii(session, title);
    PrintText(session, items[i]);
    PrintAscii(session, "\n");
  }
}

// Consecutive keys of the settings record share their loads: each line's
// save is followed by the load the next line's run would make, which that
// line then uses, so every step is the run's own (load, key, save) and the
// files end byte for byte as the runs leave them. The value a line stored
// is read from that load, as a later run reads it.
//
// A stretch of plain number keys goes faster: its lines are applied to the
// record in memory, each followed by the normalisation its run's save would
// make, and saved once at the end. That ends in the same bytes as a save per
// line when
// - no file is unreadable, so each file that a line's save leaves alone
//   already holds the record's values and each file it writes holds them
//   after: numbers are written as decimal text and read as the same number.
//   A load after the line therefore reads the record as it was saved;
// - that load would not change the record (the hideui rule and the
//   normalisation change nothing), so each line sees what its run would;
// - every field that differed from what the files held when the stretch
//   began, after some line, still differs at the end, so one save writes
//   each file that a save per line would have written, and each changed
//   entry in it. (A value put back would be left alone by one save where a
//   save per line rewrites its entry, which may change how it is spelt.)
// A line after which a load would change the record ends the stretch: the
// stretch is saved with it and loaded again. A line that puts a value back
// is set aside while the lines before it are saved, then saved on its own.
struct Stretch {
  bool open = false;
  uint32_t first = 0;                  // the stretch's first line
  SettingsRecord* held = nullptr;      // the record as the files held it at the last load
  SettingsRecord* previous = nullptr;  // the record before the latest line
  SettingsRecord* reloaded = nullptr;  // what a load after the latest line would give,
                                       // or the line's record while it is set aside
  SettingsFieldSet changedOnTheWay;
};

struct RecordBatch {
  Run* run = nullptr;
  uint32_t first = 0;  // the batch's lines: first .. first + count - 1
  uint32_t count = 0;
  bool allReadable = false;  // the last load read every file
  Stretch stretch;
  TextBuffer* before = nullptr;  // a value per line of the file
  TextBuffer* after = nullptr;
  KeyRead* beforeRead = nullptr;
  KeyRead* afterRead = nullptr;
};

struct SetPrinting {
  CtlSession& session;
  uint32_t printed = 0;
};

void PrintResult(SetPrinting& printing, const Assignment& line, const LineResult& result,
                 const char16_t* before, const char16_t* after) {
  PrintLineResult(printing.session, line, result, before, after, printing.printed == 0);
  ++printing.printed;
}

void LoadBatchRecord(RecordBatch* batch) {
  Run& run = *batch->run;
  run.unreadable = UnreadableFiles{};
  LoadSettings(run.printerName, &run.settings, &run.unreadable, batch->stretch.held);
  batch->allReadable = run.unreadable.count == 0 && !run.unreadable.overflowed;
}

// The line's value read, then its key applied to the record.
void ApplyToRecord(CtlSession& session, RecordBatch* batch, const Assignment& line,
                   uint32_t index) {
  Run& run = *batch->run;
  batch->beforeRead[index] =
      ReadOne(session, KeyOf(line), batch->before[index], &run, kTextCapacity);
  KeyContext context = KeyContextOf(run);
  KeyOutcome outcome;
  DispatchSetting(context, line.key, line.value, &outcome);
}

void ReadAfter(CtlSession& session, RecordBatch* batch, const Assignment& line, uint32_t index) {
  batch->afterRead[index] =
      ReadOne(session, KeyOf(line), batch->after[index], batch->run, kTextCapacity);
}

// The end of a line as its run ends it: a save, the next load and the value
// read back from it.
void SaveLine(CtlSession& session, RecordBatch* batch, const Assignment& line, uint32_t index) {
  Run& run = *batch->run;
  SaveSettings(run.printerName, &run.settings, &run.unreadable, &run.report);
  LoadBatchRecord(batch);
  ReadAfter(session, batch, line, index);
}

enum class StretchStep : uint8_t {
  kInMemory,  // applied; the stretch goes on
  kLastOfIt,  // applied; a load after its save would change the record
  kPutBack,   // set aside: a value went back to what the files hold
};

// One line of a stretch, in memory. A line that puts a value back leaves the
// record as before it and its own in stretch.reloaded.
StretchStep StretchLine(CtlSession& session, RecordBatch* batch, const Assignment& line,
                        uint32_t index) {
  Stretch& stretch = batch->stretch;
  Run& run = *batch->run;
  if (!stretch.open) {
    stretch.open = true;
    stretch.first = index;
    stretch.changedOnTheWay.reset();
  }
  *stretch.previous = run.settings;
  ApplyToRecord(session, batch, line, index);
  NormaliseSettings(&run.settings);  // as the line's save would
  const SettingsFieldSet differing = DifferingFields(run.settings, *stretch.held);
  if ((stretch.changedOnTheWay & ~differing).any()) {
    std::swap(*stretch.reloaded, run.settings);  // the line's record set aside
    run.settings = *stretch.previous;
    return StretchStep::kPutBack;
  }
  stretch.changedOnTheWay |= differing;
  *stretch.reloaded = run.settings;
  SettleLoadedSettings(stretch.reloaded);
  if (!SettingsEqual(*stretch.reloaded, run.settings)) return StretchStep::kLastOfIt;
  ReadAfter(session, batch, line, index);
  return StretchStep::kInMemory;
}

// Ends the stretch before line end with one save; then loads what the next
// line (more) starts from.
void CloseStretch(RecordBatch* batch, uint32_t end, bool more) {
  Stretch& stretch = batch->stretch;
  if (!stretch.open) return;
  stretch.open = false;
  if (end == stretch.first) return;  // no line of it applied: nothing to save
  Run& run = *batch->run;
  SaveSettings(run.printerName, &run.settings, &run.unreadable, &run.report);
  if (more) LoadBatchRecord(batch);
}

void AddToBatch(CtlSession& session, const AssignmentFile& file, RecordBatch* batch,
                uint32_t index) {
  const Assignment& line = file.assignments[index];
  if (batch->run == nullptr) {
    batch->run = NewSetRun(session, line);
    if (batch->run == nullptr) return;
    batch->first = index;
    batch->count = 0;
    ObserveSettingsFiles(session.printer, &batch->run->report);
    LoadBatchRecord(batch);
  }
  ++batch->count;
  if (KeyOf(line).row->plainNumber && batch->allReadable) {
    switch (StretchLine(session, batch, line, index)) {
      case StretchStep::kInMemory: return;
      case StretchStep::kLastOfIt:
        CloseStretch(batch, index + 1, true);
        ReadAfter(session, batch, line, index);
        return;
      case StretchStep::kPutBack:  // the lines before saved, then this one
        CloseStretch(batch, index, true);
        batch->run->settings = *batch->stretch.reloaded;
        SaveLine(session, batch, line, index);
        return;
    }
  }
  CloseStretch(batch, index, true);
  ApplyToRecord(session, batch, line, index);
  SaveLine(session, batch, line, index);
}

// Prints the batch's lines; a failed save fails every line of the batch.
void FlushBatch(SetPrinting& printing, const AssignmentFile& file, RecordBatch* batch,
                SetWatch* watch) {
  if (batch->run == nullptr) return;
  CloseStretch(batch, batch->first + batch->count, false);
  Run& run = *batch->run;
  SettleWatchedFiles(&run.report);
  GatherLine(watch, run.report);
  const bool failed = run.report.failureCount != 0;
  for (uint32_t i = batch->first; i < batch->first + batch->count; ++i) {
    LineResult result{};
    result.before = batch->beforeRead[i];
    result.after = batch->afterRead[i];
    const bool same =
        result.before == result.after && TextEquals(batch->before[i], batch->after[i]);
    result.outcome = failed ? RunOutcome::kFailed
                     : same ? RunOutcome::kUnchanged
                            : RunOutcome::kChanged;
    PrintResult(printing, file.assignments[i], result, batch->before[i], batch->after[i]);
  }
  delete batch->run;
  batch->run = nullptr;
}

bool OpenBatch(RecordBatch* batch, uint32_t lines) {
  batch->stretch.held = new (std::nothrow) SettingsRecord;
  batch->stretch.previous = new (std::nothrow) SettingsRecord;
  batch->stretch.reloaded = new (std::nothrow) SettingsRecord;
  batch->before = new (std::nothrow) TextBuffer[lines];
  batch->after = new (std::nothrow) TextBuffer[lines];
  batch->beforeRead = new (std::nothrow) KeyRead[lines];
  batch->afterRead = new (std::nothrow) KeyRead[lines];
  return batch->stretch.held != nullptr && batch->stretch.previous != nullptr &&
         batch->stretch.reloaded != nullptr && batch->before != nullptr &&
         batch->after != nullptr && batch->beforeRead != nullptr && batch->afterRead != nullptr;
}

void CloseBatch(RecordBatch* batch) {
  delete batch->run;
  delete batch->stretch.held;
  delete batch->stretch.previous;
  delete batch->stretch.reloaded;
  delete[] batch->before;
  delete[] batch->after;
  delete[] batch->beforeRead;
  delete[] batch->afterRead;
}

void ApplyLines(CtlSession& session, const AssignmentFile& file, SetWatch* watch, char16_t* before,
                char16_t* after, RecordBatch* batch) {
  SetPrinting printing{session};
  for (uint32_t i = 0; i < file.assignmentCount; ++i) {
    const Assignment& line = file.assignments[i];
    const LineKey key = KeyOf(line);
    if (key.row->recordOnly) {
      AddToBatch(session, file, batch, i);
      continue;
    }
    FlushBatch(printing, file, batch, watch);
    LineResult result{};
    result.before = ReadOne(session, key, before);
    result.outcome = ApplyLine(session, line, watch);
    result.after = ReadOne(session, key, after);
    PrintResult(printing, line, result, before, after);
  }
  FlushBatch(printing, file, batch, watch);
}

// The run report file (OVRIXCFG_REPORT), as a run of ovrixcfg writes it, for
// the whole file: its key and values stay empty, the file having many.
void WriteSetReport(CtlSession& session, const SetWatch& watch, RunOutcome outcome,
                    const TextBuffer* changed, size_t changedCount) {
  TextBuffer path;
  if (!GetReportFilePath(path)) return;
  auto* report = new (std::nothrow) RunReport;
  if (report == nullptr) return;
  report->active = true;
  CopyBounded(report->printerUsed, kTextCapacity, session.printer);
  report->outcome = outcome;
  report->lock = watch.lock.lock;
  report->lockError = watch.lock.lockError;
  for (size_t i = 0; i < changedCount && i < kReportedItems; ++i) {
    CopyBounded(report->changed[report->changedCount++], kTextCapacity, changed[i]);
  }
  for (size_t i = 0; i < watch.failureCount && i < kReportedItems; ++i) {
    CopyBounded(report->failures[report->failureCount++], kTextCapacity, watch.failures[i]);
  }
  if (!WriteReportFile(path, *report)) {
    PrintError(session, u"the report %s was not written (error %u)", path, plat::GetLastError());
  }
  delete report;
}

int ApplyAll(CtlSession& session, const AssignmentFile& file, SetWatch* watch, char16_t* before,
             char16_t* after, SetSummary* summary) {
  RecordBatch batch;
  if (!OpenBatch(&batch, file.assignmentCount)) {
    CloseBatch(&batch);
    PrintError(session, u"not enough memory: nothing was changed");
    return kCtlExitDrift;
  }
  if (session.options.json) {
    PrintAscii(session, "{\"printer\": ");
    PrintJsonString(session, session.printer);
    PrintAscii(session, ", \"keys\": [");
  }
  ApplyLines(session, file, watch, before, after, &batch);
  CloseBatch(&batch);
  summary->changedCount = ChangedAtTheEnd(*watch, summary->changed, kReportedItems);
  summary->failureCount = watch->failureCount;
  summary->outcome = watch->failureCount != 0     ? RunOutcome::kFailed
                     : summary->changedCount != 0 ? RunOutcome::kChanged
                                                  : RunOutcome::kUnchanged;
  if (session.options.json) {
    PrintAscii(session, "], \"outcome\": ");
    PrintJsonString(session, RunOutcomeName(summary->outcome));
    PrintList(session, ", \"changed\": ", summary->changed, summary->changedCount);
    PrintList(session, ", \"failures\": ", watch->failures, watch->failureCount);
    PrintAscii(session, "}\n");
  } else {
    PrintList(session, "changed: ", summary->changed, summary->changedCount);
    PrintList(session, "failed: ", watch->failures, watch->failureCount);
  }
  for (size_t i = 0; i < watch->failureCount; ++i) PrintError(session, u"%s", watch->failures[i]);
  return watch->failureCount != 0 ? kCtlExitDrift : kCtlExitDone;
}

}  // namespace

int OpenSetFrame(CtlSession& session, SetFrame* frame) {
  const int chosen = ChooseCtlPrinter(session);
  if (chosen != kCtlExitDone) return chosen;
  frame->watch = new (std::nothrow) SetWatch;
  frame->before = static_cast<char16_t*>(std::malloc(kCtlValueCapacity * sizeof(char16_t)));
  frame->after = static_cast<char16_t*>(std::malloc(kCtlValueCapacity * sizeof(char16_t)));
  if (frame->watch == nullptr || frame->before == nullptr || frame->after == nullptr) {
    PrintError(session, u"not enough memory: nothing was changed");
    return kCtlExitDrift;
  }
  frame->watch->lock.active = true;
  CopyBounded(frame->watch->lock.logConfigFile, kTextCapacity, session.logConfigFile);
  AcquireRunLock(&frame->lock, kRunLockWaitMilliseconds, &frame->watch->lock);
  frame->locked = true;
  return kCtlExitDone;
}

void CloseSetFrame(SetFrame* frame) {
  if (frame->locked) ReleaseRunLock(&frame->lock);
  std::free(frame->after);
  std::free(frame->before);
  delete frame->watch;
  FreeAssignmentFile(&frame->file);
}

// Runs the file over the write overlay: every change lands in scratch
// copies and memory, and nothing is logged; the machine stays as it was.
int ApplyOverOverlay(CtlSession& session, SetFrame& frame, SetSummary* summary) {
  if (!plat::BeginWriteOverlay()) {
    PrintError(session,
               u"no scratch folder in the temporary folder (error %u): nothing was changed",
               plat::GetLastError());
    return kCtlExitDrift;
  }
  summary->overlayOn = true;
  return ApplyAll(session, frame.file, frame.watch, frame.before, frame.after, summary);
}

int ApplyQuietly(CtlSession& session, SetFrame& frame, bool overOverlay, SetSummary* summary) {
  ConsoleOutput setAside;
  if (!OpenConsoleOutput(&setAside)) {
    PrintError(session, u"not enough memory");
    return kCtlExitDrift;
  }
  std::swap(session.out, setAside);
  const int exitCode =
      overOverlay ? ApplyOverOverlay(session, frame, summary)
                  : ApplyAll(session, frame.file, frame.watch, frame.before, frame.after, summary);
  std::swap(session.out, setAside);
  CloseConsoleOutput(&setAside);
  return exitCode;
}

char16_t* CopyOfText(const char16_t* text) {
  const size_t length = TextLength(text, kCtlValueCapacity);
  auto* copy = new (std::nothrow) char16_t[length + 1];
  if (copy != nullptr) CopyBounded(copy, length + 1, text);
  return copy;
}

bool SameValue(const StartValue& start, KeyRead read, const char16_t* value) {
  return start.read == read && start.value != nullptr && TextEquals(start.value, value);
}

namespace {

void PrintDrift(CtlSession& session, const Assignment& line, const StartValue& start,
                KeyRead endRead, const char16_t* end, bool first) {
  const bool secret = endRead == KeyRead::kSecret || start.read == KeyRead::kSecret;
  if (session.options.json) {
    PrintAscii(session, first ? "{\"key\": " : ", {\"key\": ");
    PrintJsonString(session, line.key);
    PrintAscii(session, ", \"current\": ");
    PrintValue(session, start.read, start.value != nullptr ? start.value : u"");
    PrintAscii(session, ", \"wouldStore\": ");
    PrintValue(session, endRead, end);
    PrintAscii(session, "}");
    return;
  }
  PrintText(session, line.key);
  if (secret) {
    PrintAscii(session, ": differs (passwords are never printed)\n");
    return;
  }
  PrintAscii(session, ": current ");
  PrintText(session, start.read == KeyRead::kValue ? start.value : u"(none)", kCtlValueCapacity);
  PrintAscii(session, ", set would store ");
  PrintText(session, endRead == KeyRead::kValue ? end : u"(none)", kCtlValueCapacity);
  PrintAscii(session, "\n");
}

// Prints each key whose value at the end differs from the start; the count.
uint32_t PrintDriftedKeys(CtlSession& session, SetFrame& frame, const StartValue* starts) {
  uint32_t drifted = 0;
  KeyReading reading;
  reading.printerName = session.printer;
  for (uint32_t i = 0; i < frame.file.assignmentCount; ++i) {
    const Assignment& line = frame.file.assignments[i];
    const KeyRead endRead = ReadThrough(reading, KeyOf(line), frame.after);
    if (SameValue(starts[i], endRead, frame.after)) continue;
    PrintDrift(session, line, starts[i], endRead, frame.after, drifted == 0);
    ++drifted;
  }
  ReleaseKeyReading(&reading);
  return drifted;
}

void ReadStartValues(CtlSession& session, SetFrame& frame, StartValue* starts) {
  KeyReading reading;
  reading.printerName = session.printer;
  for (uint32_t i = 0; i < frame.file.assignmentCount; ++i) {
    starts[i].read = ReadThrough(reading, KeyOf(frame.file.assignments[i]), frame.before);
    starts[i].value = CopyOfText(frame.before);
  }
  ReleaseKeyReading(&reading);
}

// The set run over the overlay with its printing set aside, the drift
// printed instead.
int JudgeOverOverlay(CtlSession& session, SetFrame& frame, const StartValue* starts) {
  SetSummary summary;
  ApplyQuietly(session, frame, true, &summary);
  if (!summary.overlayOn) return kCtlExitDrift;
  if (session.options.json) {
    PrintAscii(session, "{\"printer\": ");
    PrintJsonString(session, session.printer);
    PrintAscii(session, ", \"differing\": [");
  }
  const uint32_t drifted = PrintDriftedKeys(session, frame, starts);
  const bool inState = drifted == 0 && summary.changedCount == 0 && frame.watch->failureCount == 0;
  if (session.options.json) {
    PrintAscii(session, inState ? "], \"inDesiredState\": true" : "], \"inDesiredState\": false");
    PrintList(session, ", \"changed\": ", summary.changed, summary.changedCount);
    PrintList(session, ", \"failures\": ", frame.watch->failures, frame.watch->failureCount);
    PrintAscii(session, "}\n");
  } else {
    PrintList(session, "changed: ", summary.changed, summary.changedCount);
    PrintList(session, "failed: ", frame.watch->failures, frame.watch->failureCount);
  }
  return inState ? kCtlExitDone : kCtlExitDrift;
}

}  // namespace

int RunSetCommand(CtlSession& session) {
  if (session.options.whatIf) session.logConfigFile[0] = 0;  // what-if logs nothing
  SetFrame frame;
  int exitCode =
      LoadAssignments(session, &frame.file) ? OpenSetFrame(session, &frame) : kCtlExitBadInput;
  if (exitCode == kCtlExitDone) {
    SetSummary summary;
    if (session.options.whatIf) {
      exitCode = ApplyOverOverlay(session, frame, &summary);
      plat::EndWriteOverlay();
    } else {
      exitCode = ApplyAll(session, frame.file, frame.watch, frame.before, frame.after, &summary);
      WriteSetReport(session, *frame.watch, summary.outcome, summary.changed, summary.changedCount);
    }
  }
  CloseSetFrame(&frame);
  return exitCode;
}

// test: would set of the whole file change anything? Each key is judged by
// what set would store, read back after the set has run over the overlay,
// so that a value the key normalises is in state once it is stored.
int RunTestCommand(CtlSession& session) {
  session.logConfigFile[0] = 0;  // a read: nothing logged
  SetFrame frame;
  int exitCode =
      LoadAssignments(session, &frame.file) ? OpenSetFrame(session, &frame) : kCtlExitBadInput;
  StartValue* starts = nullptr;
  if (exitCode == kCtlExitDone) {
    starts = new (std::nothrow) StartValue[frame.file.assignmentCount];
    if (starts == nullptr) {
      PrintError(session, u"not enough memory");
      exitCode = kCtlExitDrift;
    }
  }
  if (exitCode == kCtlExitDone) {
    ReadStartValues(session, frame, starts);
    exitCode = JudgeOverOverlay(session, frame, starts);
    plat::EndWriteOverlay();
  }
  if (starts != nullptr) {
    for (uint32_t i = 0; i < frame.file.assignmentCount; ++i) delete[] starts[i].value;
  }
  delete[] starts;
  CloseSetFrame(&frame);
  return exitCode;
}
