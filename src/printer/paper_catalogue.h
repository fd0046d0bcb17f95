// The fixed table of paper sizes a printer description file can offer, and
// the measures derived from an entry: its printable area in master units and
// its size as a spooler form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "printer/gpd_request.h"

enum class PaperUnit { Inch, Millimetre };

struct PaperEntry {
  const char16_t* name;  // also the spooler form name
  double width;
  double height;
  PaperUnit unit;
  bool formSize;  // offered as a user form of the spooler, never as an option
};

constexpr size_t kPaperCatalogueSize = 86;
// The last entry stands for the custom-size option.
constexpr size_t kCustomSizeIndex = kPaperCatalogueSize - 1;

// The catalogue in its fixed order: the order of the options in the file and
// of the form updates.
const PaperEntry* PaperCatalogue();

// The entry's name as 8-bit text, cut to capacity and terminated.
void PaperAnsiName(const PaperEntry& entry, char* out, size_t capacity);
// Index of the entry whose name equals the 8-bit text, ASCII letters compared
// without regard to case; -1 when none does.
int32_t FindPaperByAnsiName(const char* name, size_t length);

struct PaperPair {
  int32_t x;
  int32_t y;
};

// Width and height in master units, truncated toward zero (x units for the
// width, y units for the height); saturated at the 32-bit limits.
PaperPair PrintableArea(const PaperEntry& entry, MasterUnits units);
// The largest custom size: 14268 millimetres on both axes, in master units.
PaperPair CustomSizeLimit(MasterUnits units);
// The entry's size as a spooler form, in thousandths of a millimetre: the
// whole millimetres (truncated) times 1000.
PaperPair FormSize(const PaperEntry& entry);
