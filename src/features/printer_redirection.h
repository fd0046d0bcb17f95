// Printer redirection: up to ten other printers, local or connected, that
// the printer passes what it prints on to. The targets live in
// printerredirection.ini of the printer folder: section printerredirection
// holds the master switch enable and the copies and fit of every target,
// sections printer_1 to printer_10 each hold a target's enable and name.
// Every key but the master switch loads the whole list, changes one value
// and writes the whole list back at once.
#pragma once

#include <cstdint>

#include "store/key_context.h"
#include "util/text.h"

struct RunReport;

constexpr int32_t kRedirectionTargets = 10;
constexpr int32_t kMaxRedirectionCopies = 50;

struct RedirectionEntry {
  char16_t name[kTextCapacity];  // the target as the spooler lists it
  int32_t copies;                // copies and fit belong to the whole file:
  int32_t fit;                   //   loaded into every entry, saved from entry 1
  int32_t enable;
};

struct RedirectionList {
  RedirectionEntry entries[kRedirectionTargets];  // entry N - 1 is section printer_N
};

// A cleared entry: no name, one copy, fit on, not used.
void ClearRedirectionEntry(RedirectionEntry* entry);
// The printer's list from its file: copies bounded to 1..50, names without
// blanks at either end, targets that are the product's own printers or that
// the spooler does not list cleared. A missing file (or no printer folder)
// gives ten cleared entries, none tested. nullptr without memory or when the
// file is there but cannot be read (a key then changes nothing).
// Released with FreeRedirection.
// The error of an unreadable file into *readError when given.
RedirectionList* LoadRedirection(const char16_t* printerName, uint32_t* readError = nullptr);
void FreeRedirection(RedirectionList* list);
// Clears every named target that no local or connected printer carries
// (names compared without regard to case); when the spooler cannot list its
// printers, no target is cleared.
void DropMissingPrinters(RedirectionList* list);
// Writes copies and fit of entry 1, then enable and name of every target,
// into the printer's file (made as an empty UTF-16LE file first when missing).
// False at the first call that fails (named in the report when given).
bool SaveRedirection(const char16_t* printerName, const RedirectionList* list,
                     RunReport* report = nullptr);

// The five keys. printerredirection.enable also sets the settings record's
// field; the others take effect at once and are checked at the next load.
KeyOutcome HandleRedirectionEnable(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleRedirectionFit(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleRedirectionCopies(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleRedirectionTargetEnable(KeyContext& context, int32_t instance,
                                         const char16_t* value);
KeyOutcome HandleRedirectionTargetName(KeyContext& context, int32_t instance,
                                       const char16_t* value);
