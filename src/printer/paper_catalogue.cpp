// The paper catalogue, one row per entry, and the measures of an entry.
#include "printer/paper_catalogue.h"

#include <cmath>
#include <iterator>

#include "util/ansi_text.h"

namespace {

// Short aliases that let each catalogue row read as name, width, height, unit and form flag.
constexpr PaperUnit in = PaperUnit::Inch;
constexpr PaperUnit mm = PaperUnit::Millimetre;
constexpr bool form = true;
constexpr bool option = false;

// Every row flagged form is measured in millimetres. The last row, CUSTOMSIZE, has zero measures
// and sits at kCustomSizeIndex.
constexpr PaperEntry kCatalogue[] = {
    {u"9X11", 9, 11, in, option},
    {u"10X11", 10, 11, in, option},
    {u"10X14", 10, 14, in, option},
    {u"11X17", 11, 17, in, option},
    {u"12X11", 12, 11, in, option},
    {u"15X11", 15, 11, in, option},
    {u"A0", 841, 1189, mm, form},
    {u"A1", 594, 841, mm, form},
    {u"A2", 420, 594, mm, option},
    {u"A3", 297, 420, mm, option},
    {u"A3_EXTRA", 322, 445, mm, option},
    {u"A3_ROTATED", 420, 297, mm, option},
    {u"A4", 210, 297, mm, option},
    {u"A4_EXTRA", 9.27, 12.69, in, option},
    {u"A4_PLUS", 210, 330, mm, option},
    {u"A4_ROTATED", 297, 210, mm, option},
    {u"A5", 148, 210, mm, option},
    {u"A5_EXTRA", 174, 235, mm, option},
    {u"A5_ROTATED", 210, 148, mm, option},
    {u"A6", 105, 148, mm, option},
    {u"A6_ROTATED", 148, 105, mm, option},
    {u"B0(ISO)", 1000, 1414, mm, form},
    {u"B0(JIS)", 1030, 1456, mm, form},
    {u"B1(ISO)", 707, 1000, mm, form},
    {u"B1(JIS)", 728, 1030, mm, form},
    {u"B2(ISO)", 500, 707, mm, form},
    {u"B2(JIS)", 515, 728, mm, form},
    {u"B3(ISO)", 353, 500, mm, form},
    {u"B3(JIS)", 364, 515, mm, form},
    {u"B4", 250, 353, mm, option},
    {u"B4(JIS)", 257, 364, mm, form},
    {u"B4_JIS_ROTATED", 364, 257, mm, option},
    {u"B5(ISO)", 176, 250, mm, option},
    {u"B5(JIS)", 182, 257, mm, form},
    {u"B5_JIS_ROTATED", 257, 182, mm, option},
    {u"B6(ISO)", 125, 176, mm, form},
    {u"B6_JIS", 128, 182, mm, option},
    {u"B6_JIS_ROTATED", 182, 128, mm, option},
    {u"CSHEET", 17, 22, in, option},
    {u"DSHEET", 22, 34, in, option},
    {u"ESHEET", 34, 44, in, option},
    {u"ENV_9", 3.875, 8.875, in, option},
    {u"ENV_10", 4.125, 9.5, in, option},
    {u"ENV_11", 4.5, 10.375, in, option},
    {u"ENV_12", 4.76, 11, in, option},
    {u"ENV_14", 5, 11.5, in, option},
    {u"ENV_DL", 110, 220, mm, option},
    {u"ENV_C3", 324, 458, mm, option},
    {u"ENV_C4", 229, 324, mm, option},
    {u"ENV_C5", 162, 229, mm, option},
    {u"ENV_C6", 114, 162, mm, option},
    {u"ENV_C65", 114, 229, mm, option},
    {u"ENV_B4", 250, 353, mm, option},
    {u"ENV_B5", 176, 250, mm, option},
    {u"ENV_B6", 176, 125, mm, option},
    {u"ENV_ITALY", 110, 230, mm, option},
    {u"ENV_MONARCH", 3.875, 7.5, in, option},
    {u"ENV_PERSONAL", 3.625, 6.5, in, option},
    {u"ENV_INVITE", 220, 220, mm, option},
    {u"EXECUTIVE", 190, 254, mm, option},
    {u"F sheet", 710, 1015, mm, form},
    {u"FOLIO", 8.5, 13, in, option},
    {u"FANFOLD_STD_GERMAN", 8.5, 12, in, option},
    {u"FANFOLD_LGL_GERMAN", 8.5, 13, in, option},
    {u"JAPANESE_POSTCARD", 100, 148, mm, option},
    {u"DBL_JAPANESE_POSTCARD", 200, 148, mm, option},
    {u"LEDGER", 17, 11, in, option},
    {u"LEGAL", 216, 356, mm, option},
    {u"LEGAL_EXTRA", 9.5, 15, in, option},
    {u"LETTER", 8.5, 11, in, option},
    {u"LETTER_PLUS", 8.5, 12.69, in, option},
    {u"LETTER_EXTRA", 9.5, 12, in, option},
    {u"NOTE", 8.5, 11, in, option},
    {u"QUARTO", 215, 275, mm, option},
    {u"Square(64x64)", 64, 64, mm, form},
    {u"Square(128x128)", 128, 128, mm, form},
    {u"Square(256x256)", 256, 256, mm, form},
    {u"Square(512x512)", 512, 512, mm, form},
    {u"A_PLUS", 227, 356, mm, option},
    {u"B_PLUS", 305, 487, mm, option},
    {u"STATEMENT", 5.5, 8.5, in, option},
    {u"TABLOID", 279, 432, mm, option},
    {u"TABLOID_EXTRA", 11.69, 18, in, option},
    {u"FANFOLD_INVITE", 14.875, 11, in, option},
    {u"FANFOLD_US", 14.875, 11, in, option},
    {u"CUSTOMSIZE", 0, 0, in, option},
};
// Ties the table length to kPaperCatalogueSize, which the header constants and callers' loops rely
// on.
static_assert(std::size(kCatalogue) == kPaperCatalogueSize);

constexpr double kMillimetresPerInch = 25.4;
constexpr double kCustomSizeLimitMillimetres = 14268;

// Toward zero, held within 32 bits (master units read from a file may be
// large enough to overflow).
int32_t TruncateSaturated(double value) {
  // The limits are compared in double before the cast, because converting an out-of-range double
  // to int32_t is undefined behaviour. NaN maps to zero.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Multiplication first, then the conversion of millimetres to inches.
int32_t InMasterUnits(int32_t units, double measure, PaperUnit unit) {
  // With 1200 units per inch, A4's 210 mm gives 1200 * 210 = 252000, then 252000 / 25.4 = 9921.26,
  // truncated to 9921.
  const double scaled = static_cast<double>(units) * measure;
  return TruncateSaturated(unit == PaperUnit::Millimetre ? scaled / kMillimetresPerInch : scaled);
}

}  // namespace

const PaperEntry* PaperCatalogue() { return kCatalogue; }

// The names are ASCII, the same letters in every ANSI code page.
void PaperAnsiName(const PaperEntry& entry, char* out, size_t capacity) {
  if (capacity == 0) return;
  size_t i = 0;
  // Characters at or above 0x80 become '?', and at most capacity - 1 characters are copied before
  // the terminator.
  for (; entry.name[i] != 0 && i + 1 < capacity; ++i) {
    out[i] = entry.name[i] < 0x80 ? static_cast<char>(entry.name[i]) : '?';
  }
  out[i] = 0;
}

int32_t FindPaperByAnsiName(const char* name, size_t length) {
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    const char16_t* entryName = kCatalogue[i].name;
    size_t n = 0;
    // The comparison stops at the first difference or at a non-ASCII entry character. A match
    // requires all length bytes to agree and the entry name to end there. For example, "a4" with
    // length 2 matches A4 but not A4_EXTRA. The name needs no terminator.
    while (n < length && entryName[n] != 0 && entryName[n] < 0x80 &&
           LowerAscii(static_cast<char>(entryName[n])) == LowerAscii(name[n]))
      ++n;
    if (n == length && entryName[n] == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

PaperPair PrintableArea(const PaperEntry& entry, MasterUnits units) {
  // Uses the x units for the width and the y units for the height, so unequal master units scale
  // the axes differently.
  return PaperPair{InMasterUnits(units.x, entry.width, entry.unit),
                   InMasterUnits(units.y, entry.height, entry.unit)};
}

PaperPair CustomSizeLimit(MasterUnits units) {
  // With 1200 units on both axes, 1200 * 14268 / 25.4 = 674078.7, which gives 674078.
  return PaperPair{InMasterUnits(units.x, kCustomSizeLimitMillimetres, PaperUnit::Millimetre),
                   InMasterUnits(units.y, kCustomSizeLimitMillimetres, PaperUnit::Millimetre)};
}

PaperPair FormSize(const PaperEntry& entry) {
  // The unit is not consulted. Form rows are all in millimetres, so B0(ISO) at 1000x1414 mm gives
  // 1000000x1414000.
  return PaperPair{TruncateSaturated(std::trunc(entry.width)) * 1000,
                   TruncateSaturated(std::trunc(entry.height)) * 1000};
}
