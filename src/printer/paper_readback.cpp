// Reading the current paper selection back from a description file's
// PaperSize feature, for a rewrite of that feature in new master units.
#include "printer/paper_sizes.h"

#include "printer/gpd_lines.h"
#include "printer/paper_catalogue.h"
#include "printer/paper_forms.h"
#include "util/text.h"

namespace {

// The include list being read back, with room for `capacity` characters and
// the names already in it.
struct IncludeList {
  char16_t* text;
  size_t capacity;
  size_t length;
  bool full;  // a name did not fit: nothing more is added
  bool listed[kPaperCatalogueSize];
};

// Adds the entry's name and a comma unless the name is listed already (a
// PaperSize block may repeat its options); stops adding at the first name
// that does not fit.
void AppendName(IncludeList* list, size_t index) {
  if (list->full || list->listed[index]) return;
  const char16_t* name = PaperCatalogue()[index].name;
  const size_t nameLength = TextLength(name);
  if (list->length + nameLength + 1 >= list->capacity) {
    list->full = true;
    return;
  }
  for (size_t i = 0; i < nameLength; ++i) list->text[list->length++] = name[i];
  list->text[list->length++] = u',';
  list->text[list->length] = 0;
  list->listed[index] = true;
}

// The catalogue entry named after the line's last colon, blanks trimmed;
// -1 when the name matches none.
int32_t NamedEntry(LineView line) {
  size_t start = line.length;
  while (start > 0 && line.text[start - 1] != ':') --start;
  if (start == 0) return -1;
  size_t end = line.length;
  while (start < end && line.text[start] == ' ') ++start;
  while (end > start && line.text[end - 1] == ' ') --end;
  return FindPaperByAnsiName(line.text + start, end - start);
}

// Positions the reader after the first "*Feature:" line that names
// PaperSize; false when there is none.
bool FindPaperFeature(LineReader* reader, LineView* featureLine) {
  while (NextLine(reader, featureLine)) {
    if (LineStartsWith(*featureLine, "*Feature:") && LineContains(*featureLine, "PaperSize"))
      return true;
  }
  return false;
}

// A description written by the generator offers no form size as an option,
// so a list read from its options alone would drop every form. The forms the
// spooler still holds were added by the last paper selection: they stay.
void KeepExistingForms(const char16_t* printerName, IncludeList* list) {
  bool existing[kPaperCatalogueSize] = {};
  MarkExistingPaperForms(printerName, existing);
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    if (existing[i]) AppendName(list, i);
  }
}

}  // namespace

size_t PaperIncludeCapacity() {
  size_t total = kTextCapacity;
  const PaperEntry* catalogue = PaperCatalogue();
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) total += TextLength(catalogue[i].name) + 1;
  return total;
}

void ReadBackPaperSelection(const char* templateBytes, size_t size, GeneratorRequest* request,
                            size_t includeCapacity) {
  if (templateBytes == nullptr || request->papersizeinclude == nullptr ||
      request->defpapersize == nullptr || includeCapacity == 0)
    return;
  IncludeList list{request->papersizeinclude, includeCapacity, 0, false, {}};
  list.text[0] = 0;
  LineReader reader = MakeLineReader(templateBytes, size);
  LineView line;
  if (!FindPaperFeature(&reader, &line)) return;
  LineReader blockEnd = reader;
  SkipFeatureBlock(&blockEnd, line);
  while (reader.position < blockEnd.position && NextLine(&reader, &line)) {
    if (LineStartsWith(line, "*DefaultOption:")) {
      const int32_t index = NamedEntry(line);
      if (index >= 0)
        CopyBounded(request->defpapersize, kTextCapacity, PaperCatalogue()[index].name);
    } else if (LineStartsWith(line, "*Option: ")) {
      const int32_t index = NamedEntry(line);
      if (index >= 0) AppendName(&list, static_cast<size_t>(index));
    }
  }
  // An empty list stands for the default selection, which holds every form.
  if (list.length > 0) KeepExistingForms(request->printername, &list);
}
