// The run's report as one JSON object (UTF-8) in the file named by the
// environment variable OVRIXCFG_REPORT, for automation that must tell a
// change from none.
#pragma once

#include <cstddef>

#include "util/run_report.h"

constexpr const char16_t* kReportVariable = u"OVRIXCFG_REPORT";
// Room for the largest object: six texts and two full lists of at most 259
// UTF-16 units each, 6 bytes a unit when escaped, and the member names.
constexpr size_t kReportJsonCapacity = (6 + 2 * kReportedItems) * 6 * kTextCapacity + 1024;

// The outcome as the report names it: "changed", "unchanged", "failed"...
const char16_t* RunOutcomeName(RunOutcome outcome);
// The report file's path into out (kTextCapacity); false when the variable
// is not set, is empty or does not fit. *length (optional) receives the
// length of the variable's value, so a path too long can be named.
bool GetReportFilePath(char16_t* out, uint32_t* length = nullptr);
// The object's text: printer, key, outcome, reason, asked, stored, lock,
// changed and failures. Returns
// the number of bytes, 0 when they do not fit in capacity.
size_t FormatReportJson(const RunReport& report, char* out, size_t capacity);
// Replaces the file whole with the object, through a temporary file whose
// name carries the process id, so that runs at once writing one report
// never share it; false when it was not written.
bool WriteReportFile(const char16_t* path, const RunReport& report);
