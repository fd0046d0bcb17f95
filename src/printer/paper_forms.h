// The spooler's user forms of the catalogue's form sizes.
#pragma once

#include "printer/paper_catalogue.h"

// The user forms a generation wants: the selection of its last PaperSize
// block. They are made only once the new description file is in place, so
// the forms never follow a file that was not written.
struct PaperFormChanges {
  bool wanted = false;
  bool included[kPaperCatalogueSize] = {};
};

// Records the selection; a later block's selection replaces an earlier one.
void RecordPaperForms(const bool included[kPaperCatalogueSize], PaperFormChanges* changes);

struct RunReport;

// When changes are wanted, adds the user form of every included form size and
// deletes the user form of every other form size, through the named printer.
// Nothing happens without a printer name. A form added or deleted is a
// change ("form:A0"); a form that exists already or is missing is none; any
// other failure (no such printer, access denied) is reported as one.
void ApplyPaperForms(const char16_t* printerName, const PaperFormChanges& changes,
                     RunReport* report = nullptr);

// Marks the form sizes whose user form the spooler holds, asked through the
// named printer; leaves the other marks alone.
void MarkExistingPaperForms(const char16_t* printerName, bool marks[kPaperCatalogueSize]);
