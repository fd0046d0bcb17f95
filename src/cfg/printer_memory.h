// The tool's memory of the last valid printer, kept in ovrixcfg.ini in the
// tool data folder, so that later runs may leave the printer name out.
#pragma once

// Stores the name; does nothing when the tool data folder cannot be had.
void RememberPrinter(const char16_t* printerName);
// The remembered name (kTextCapacity), or empty when there is none.
void RecallPrinter(char16_t* printerName);
