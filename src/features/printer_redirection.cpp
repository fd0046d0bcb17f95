// Loading, checking and writing the printer redirection list, and its keys.
#include "features/printer_redirection.h"

#include <cstdlib>

#include "platform/platform.h"
#include "printer/printer_check.h"
#include "store/key_context.h"
#include "store/locations.h"
#include "store/settings_writers.h"
#include "util/files.h"
#include "util/heap_record.h"
#include "util/log.h"
#include "util/numbers.h"
#include "util/read_guard.h"

namespace {

constexpr const char16_t* kRedirectionFile = u"printerredirection.ini";
constexpr const char16_t* kMainSection = u"printerredirection";
constexpr const char16_t* kTargetSection = u"printer_%d";

void TargetSection(int32_t index, char16_t* section) {
  FormatBounded(section, kTextCapacity, kTargetSection, index + 1);
}

// Taken as unsigned: 50 or more (and so any negative count) is 50; 0 is 1.
int32_t BoundedCopies(int32_t copies) {
  if (static_cast<uint32_t>(copies) >= static_cast<uint32_t>(kMaxRedirectionCopies))
    return kMaxRedirectionCopies;
  return copies == 0 ? 1 : copies;
}

// The rules of a read entry: copies bounded, blanks around the name dropped,
// a target that is one of the product's own printers cleared.
void CheckEntry(RedirectionEntry* entry) {
  entry->copies = BoundedCopies(entry->copies);
  TrimBlanks(entry->name);
  if (entry->name[0] != 0 && IsProductPrinter(entry->name, nullptr)) ClearRedirectionEntry(entry);
}

void ReadEntry(ProfileReads* reads, int32_t index, RedirectionEntry* entry) {
  TextBuffer section;
  TargetSection(index, section);
  entry->enable = ReadProfileInteger(reads, section, u"enable", 0);
  entry->fit = ReadProfileInteger(reads, kMainSection, u"fit", 1);
  entry->copies = ReadProfileInteger(reads, kMainSection, u"copies", 1);
  ReadProfileText(reads, section, u"name", u"", entry->name, kTextCapacity);
  CheckEntry(entry);
}

void RedirectionPath(const char16_t* printerName, char16_t* path) {
  GetPrinterFilePath(printerName, kRedirectionFile, path);
}

// Loads the run printer's list, lets change() alter it and writes it back
// as the next load reads it (the load's rules applied to the change too), so
// the next key finds the file as this one wrote it; then the value as the
// next load gives it (storedOf) is reported.
template <typename Change, typename Stored>
void ChangeRedirection(KeyContext& context, Change change, Stored storedOf) {
  uint32_t readError = 0;
  RedirectionList* list = LoadRedirection(context.printerName, &readError);
  if (list == nullptr) {
    TextBuffer path;
    RedirectionPath(context.printerName, path);
    if (readError != 0) ReportUnreadFile(&context.report, path, readError);
    return;
  }
  change(list);
  for (RedirectionEntry& entry : list->entries) CheckEntry(&entry);
  DropMissingPrinters(list);
  WatchPrinterFile(context, kRedirectionFile);
  const bool saved = SaveRedirection(context.printerName, list, &context.report);
  FreeRedirection(list);
  if (!saved) return;
  RedirectionList* reloaded = LoadRedirection(context.printerName);
  if (reloaded == nullptr) return;
  TextBuffer stored;
  storedOf(*reloaded, stored);
  ReportStored(&context.report, context.report.asked, stored);
  FreeRedirection(reloaded);
}

void NumberText(int32_t number, char16_t* out) { FormatBounded(out, kTextCapacity, u"%d", number); }

bool IsTargetIndex(int32_t instance) { return instance >= 0 && instance < kRedirectionTargets; }

}  // namespace

void ClearRedirectionEntry(RedirectionEntry* entry) {
  entry->name[0] = 0;
  entry->copies = 1;
  entry->fit = 1;
  entry->enable = 0;
}

RedirectionList* LoadRedirection(const char16_t* printerName, uint32_t* readError) {
  auto* list = NewRecord<RedirectionList>();
  if (list == nullptr) {
    DebugPrint(u"printercfg: HeapAlloc=NULL");
    return nullptr;
  }
  for (RedirectionEntry& entry : list->entries) ClearRedirectionEntry(&entry);
  TextBuffer path;
  RedirectionPath(printerName, path);
  if (path[0] == 0) return list;
  ReadGuard guard;
  const FileRead state = OpenReadGuard(path, &guard);
  if (state == FileRead::kUnreadable) {
    if (readError != nullptr) *readError = guard.error;
    FreeRedirection(list);
    return nullptr;
  }
  if (state == FileRead::kMissing) return list;
  ProfileReads reads{path};
  for (int32_t i = 0; i < kRedirectionTargets; ++i) ReadEntry(&reads, i, &list->entries[i]);
  CloseReadGuard(&guard);
  if (reads.failed) {
    if (readError != nullptr) *readError = reads.error;
    FreeRedirection(list);
    return nullptr;
  }
  DropMissingPrinters(list);
  return list;
}

void FreeRedirection(RedirectionList* list) { ReleaseRecord(list); }

void DropMissingPrinters(RedirectionList* list) {
  PrinterListing listing;
  const ListingResult result = ListPrinters(&listing);
  if (result == ListingResult::kNoMemory) {
    DebugPrint(u"printercfg: pinfo2 == NULL");
    return;
  }
  if (result == ListingResult::kFailed) {
    DebugPrint(u"printercfg: bRet = 0");
    return;
  }
  for (RedirectionEntry& entry : list->entries) {
    if (entry.name[0] != 0 && !ListingHoldsName(listing, entry.name)) ClearRedirectionEntry(&entry);
  }
  ReleasePrinterListing(&listing);
}

// A missing file is made UTF-16LE first, so that a target name outside the
// system code page is stored as it is and still found at the next load.
bool SaveRedirection(const char16_t* printerName, const RedirectionList* list, RunReport* report) {
  TextBuffer path;
  RedirectionPath(printerName, path);
  if (path[0] == 0) {
    ReportNoPrinterFile(report, printerName, kRedirectionFile);
    return false;
  }
  if (!ReportedCall(report, CreateUnicodeFile(path), u"CreateFile", path)) return false;
  bool written = WriteProfileInteger(kMainSection, u"copies", list->entries[0].copies, path) &&
                 WriteProfileInteger(kMainSection, u"fit", list->entries[0].fit, path);
  for (int32_t i = 0; i < kRedirectionTargets && written; ++i) {
    TextBuffer section;
    TargetSection(i, section);
    written = WriteProfileInteger(section, u"enable", list->entries[i].enable, path) &&
              WriteSettingText(section, u"name", list->entries[i].name, path);
  }
  return ReportedCall(report, written, u"WritePrivateProfileString", path);
}

KeyOutcome HandleRedirectionEnable(KeyContext& context, int32_t, const char16_t* value) {
  context.settings.printerredirection_enable = ParseInteger(value);
  TextBuffer path;
  RedirectionPath(context.printerName, path);
  if (path[0] == 0) {
    ReportNoPrinterFile(&context.report, context.printerName, kRedirectionFile);
    return {};
  }
  WatchFile(&context.report, path);
  if (!ReportedCall(&context.report, CreateUnicodeFile(path), u"CreateFile", path)) return {};
  if (!ReportedCall(&context.report,
                    WriteProfileInteger(kMainSection, u"enable",
                                        context.settings.printerredirection_enable, path),
                    u"WritePrivateProfileString", path))
    return {};
  TextBuffer stored;
  NumberText(context.settings.printerredirection_enable, stored);
  ReportStored(&context.report, value, stored);
  return {};
}

KeyOutcome HandleRedirectionFit(KeyContext& context, int32_t, const char16_t* value) {
  ChangeRedirection(
      context, [value](RedirectionList* list) { list->entries[0].fit = ParseInteger(value); },
      [](const RedirectionList& list, char16_t* out) { NumberText(list.entries[0].fit, out); });
  return {};
}

// Bounded as the load bounds it.
KeyOutcome HandleRedirectionCopies(KeyContext& context, int32_t, const char16_t* value) {
  ChangeRedirection(
      context, [value](RedirectionList* list) { list->entries[0].copies = ParseInteger(value); },
      [](const RedirectionList& list, char16_t* out) { NumberText(list.entries[0].copies, out); });
  return {};
}

KeyOutcome HandleRedirectionTargetEnable(KeyContext& context, int32_t instance,
                                         const char16_t* value) {
  if (!IsTargetIndex(instance)) return {};
  ChangeRedirection(
      context,
      [instance, value](RedirectionList* list) {
        list->entries[instance].enable = ParseInteger(value);
      },
      [instance](const RedirectionList& list, char16_t* out) {
        NumberText(list.entries[instance].enable, out);
      });
  return {};
}

// Blanks around the name dropped; a name that is no installed printer, or
// one of the product's, clears the target, as the load does.
KeyOutcome HandleRedirectionTargetName(KeyContext& context, int32_t instance,
                                       const char16_t* value) {
  if (!IsTargetIndex(instance)) return {};
  ChangeRedirection(
      context,
      [instance, value](RedirectionList* list) {
        CopyBounded(list->entries[instance].name, kTextCapacity, value);
      },
      [instance](const RedirectionList& list, char16_t* out) {
        CopyBounded(out, kTextCapacity, list.entries[instance].name);
      });
  return {};
}
