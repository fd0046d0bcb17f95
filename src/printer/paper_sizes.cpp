// The PaperSize feature block: offered sizes with their printable areas, the
// custom size, and the user forms of the form sizes.
#include "printer/paper_sizes.h"

#include <cstring>

#include "printer/paper_catalogue.h"
#include "printer/paper_forms.h"
#include "printer/paper_selection.h"
#include "util/text.h"

namespace {

constexpr size_t kLineCapacity = 260;  // every generated line is shorter

// A line of the prefix followed by the entry's name in 8-bit text.
void WriteNamed(GpdOutput* output, const char* prefix, const PaperEntry& entry) {
  // PaperAnsiName is given the buffer's size as its bound.
  char name[kLineCapacity];
  PaperAnsiName(entry, name, sizeof name);
  GpdOutputAppend(output, prefix, std::strlen(prefix));
  GpdOutputText(output, name);
}

// Opens the block; the closing brace is written by WritePaperSizeFeature after the options and the
// custom size.
void WriteHead(const PaperEntry& defaultEntry, GpdOutput* output) {
  GpdOutputText(output, "*Feature: PaperSize");
  GpdOutputText(output, "{");
  GpdOutputText(output, "    *rcNameID: =PAPER_SIZE_DISPLAY");
  WriteNamed(output, "    *DefaultOption: ", defaultEntry);
}

// Each option's printable area is the size PrintableArea gives in the file's master units,
// starting at origin 0,0.
void WriteOption(const PaperEntry& entry, MasterUnits units, GpdOutput* output) {
  const PaperPair area = PrintableArea(entry, units);
  WriteNamed(output, "    *Option: ", entry);
  GpdOutputText(output, "    {");
  GpdOutputText(output, "        *rcNameID: =RCID_DMPAPER_SYSTEM_NAME");
  GpdOutputNumbered(output, "        *PrintableArea: PAIR(%d, %d)", {area.x, area.y});
  GpdOutputText(output, "        *PrintableOrigin: PAIR(0, 0)");
  GpdOutputText(output, "    }");
}

void WriteCustomSize(MasterUnits units, GpdOutput* output) {
  // The largest custom size in master units sets both MaxSize and MaxPrintableWidth, so a custom
  // sheet is printable across its full width.
  const PaperPair limit = CustomSizeLimit(units);
  GpdOutputText(output, "    *Option: CUSTOMSIZE");
  GpdOutputText(output, "    {");
  GpdOutputText(output, "        *rcNameID: =RCID_DMPAPER_SYSTEM_NAME");
  GpdOutputText(output, "        *CursorOrigin: PAIR(0, 0)");
  GpdOutputText(output, "        *MinSize: PAIR(1200, 1200)");
  GpdOutputNumbered(output, "        *MaxSize: PAIR(%d, %d)", {limit.x, limit.y});
  GpdOutputText(output, "        *TopMargin: 0");
  GpdOutputText(output, "        *BottomMargin: 0");
  GpdOutputNumbered(output, "        *MaxPrintableWidth: %d", {limit.x});
  GpdOutputText(output, "        *MinLeftMargin: 0");
  GpdOutputText(output, "        *CenterPrintable?: TRUE");
  GpdOutputText(output, "        *Command: CmdSelect");
  GpdOutputText(output, "        {");
  GpdOutputText(output, "            *Order: DOC_SETUP.12");
  GpdOutputText(output, "            *Cmd: \"\"");
  GpdOutputText(output, "        }");
  GpdOutputText(output, "    }");
}

// True when any included entry is a form size, one that becomes a user form rather than an option.
bool IncludesFormSize(const PaperSelection& selection) {
  const PaperEntry* catalogue = PaperCatalogue();
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    if (selection.included[i] && catalogue[i].formSize) return true;
  }
  return false;
}

}  // namespace

void WritePaperSizeFeature(GeneratorRequest* request, MasterUnits units, GpdOutput* output,
                           PaperFormChanges* forms) {
  // Trimming first lets a list such as " all " or a padded default name match in SelectPapers and
  // ChooseDefaultPaper.
  TrimBlanks(request->papersizeinclude);
  TrimBlanks(request->defpapersize);
  PaperSelection selection = SelectPapers(request->papersizeinclude);
  const PaperEntry* catalogue = PaperCatalogue();
  WriteHead(catalogue[ChooseDefaultPaper(request->defpapersize, selection)], output);
  // Stops before the custom size, which is written last with its own block; form sizes are left to
  // the spooler's forms.
  for (size_t i = 0; i < kCustomSizeIndex; ++i) {
    if (selection.included[i] && !catalogue[i].formSize) WriteOption(catalogue[i], units, output);
  }
  // The marks are recorded before the custom mark is forced below, so the form changes see the
  // selection as it was asked.
  RecordPaperForms(selection.included, forms);
  // A selection holding a form size always gets the custom size option as well.
  if (IncludesFormSize(selection)) selection.included[kCustomSizeIndex] = true;
  if (selection.included[kCustomSizeIndex]) WriteCustomSize(units, output);
  GpdOutputText(output, "}");
}
