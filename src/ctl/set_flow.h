// What set, test and the DSC resource share: a file of assignments applied
// under one hold of the run lock, really or over the write overlay, and the
// keys' values read before and after.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cfg/key_reading.h"
#include "cfg/run_lock.h"
#include "cfg/setting_keys.h"
#include "ctl/assignment_file.h"
#include "ctl/ctl_session.h"
#include "util/run_report.h"

struct SetWatch;

// A line's row of the key table, looked up once.
struct LineKey {
  const SettingKey* row;
  int32_t instance;
};

// How the whole file went: what changed at the end against the start.
struct SetSummary {
  TextBuffer changed[kReportedItems];
  size_t changedCount = 0;
  size_t failureCount = 0;
  RunOutcome outcome = RunOutcome::kUnchanged;
  bool overlayOn = false;  // the overlay could begin (runs over it only)
};

// What set and test share: the file read and checked, the printer chosen,
// the lock held and the buffers a line's values are read into.
struct SetFrame {
  AssignmentFile file;
  SetWatch* watch = nullptr;
  char16_t* before = nullptr;
  char16_t* after = nullptr;
  RunLock lock;
  bool locked = false;
};

// A line's key as it stands before the file is applied, kept for test.
struct StartValue {
  KeyRead read = KeyRead::kNoMemory;
  char16_t* value = nullptr;
};

// Standard input read to its end, at most one byte more than a file may
// hold; the bytes from std::malloc.
bool ReadStandardInput(char** bytes, size_t* size);
// Prints each fault of a file that cannot be applied, naming it by name,
// then (closingLine) that nothing was changed.
void PrintFaults(CtlSession& session, const char16_t* name, const AssignmentFile& file,
                 bool closingLine = true);
// The row of the line's key (checked to be one: nullptr when it is not).
LineKey KeyOf(const Assignment& line);
// The line's key read through a reading that keeps what it loaded, so that
// many keys read in a row load the printer's files once.
KeyRead ReadThrough(KeyReading& reading, const LineKey& key, char16_t* value,
                    size_t capacity = kCtlValueCapacity);
// With the frame's file loaded: the printer chosen, the buffers had and the
// run lock held. kCtlExitDone when it is open.
int OpenSetFrame(CtlSession& session, SetFrame* frame);
void CloseSetFrame(SetFrame* frame);
// Runs the file over the write overlay: every change lands in scratch
// copies and memory, and nothing is logged; the machine stays as it was.
// Printed as set prints; the overlay stays on until EndWriteOverlay.
int ApplyOverOverlay(CtlSession& session, SetFrame& frame, SetSummary* summary);
// Applies the file as set does, really or over the write overlay, with
// what set would print set aside (failures still go to standard error).
int ApplyQuietly(CtlSession& session, SetFrame& frame, bool overOverlay, SetSummary* summary);
// A copy of the text from new[], nullptr without memory.
char16_t* CopyOfText(const char16_t* text);
bool SameValue(const StartValue& start, KeyRead read, const char16_t* value);
