// The tool's memory of the last valid printer, kept in ovrixcfg.ini in the
// tool data folder, so that later runs may leave the printer name out.
#pragma once

struct RunReport;

// Stores the name; does nothing when the tool data folder cannot be had. A
// memory file that cannot be read, or a failed write, is logged through the
// report (when given); neither counts as the run's change or failure.
void RememberPrinter(const char16_t* printerName, RunReport* report = nullptr);
// The remembered name (kTextCapacity), or empty when there is none. A
// memory file that is there but cannot be read gives the empty name too, and
// is logged through the report (when given).
void RecallPrinter(char16_t* printerName, RunReport* report = nullptr);
