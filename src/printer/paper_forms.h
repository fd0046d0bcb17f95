// The spooler's user forms of the catalogue's form sizes.
#pragma once

#include "printer/paper_catalogue.h"

// Adds the user form of every included form size and deletes the user form
// of every other form size, through the named printer. Nothing happens
// without a printer name; failures (no such printer, a form that exists or
// is missing) are passed over.
void UpdatePaperForms(const char16_t* printerName, const bool included[kPaperCatalogueSize]);

// Marks the form sizes whose user form the spooler holds, asked through the
// named printer; leaves the other marks alone.
void MarkExistingPaperForms(const char16_t* printerName, bool marks[kPaperCatalogueSize]);
