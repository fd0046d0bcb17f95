// Which catalogue entries a PaperSize feature offers, and its default.
#pragma once

#include <cstddef>

#include "printer/paper_catalogue.h"

// The included marks of one generation.
struct PaperSelection {
  bool included[kPaperCatalogueSize] = {};
};

// Marks the entries an include list selects: the default selection for an
// absent or empty list or one of "default", "defaults", "def", "defs"; every
// entry for "all"; else the entries named by its ";" or "," separated pieces.
// A selection without any size offered as an option gets A4 and LETTER.
PaperSelection SelectPapers(const char16_t* includeList);

// Index of the default entry: the included non-form entry the default text
// names, else "Letter", else "A4", else the first included non-form entry.
size_t ChooseDefaultPaper(const char16_t* defaultText, const PaperSelection& selection);
