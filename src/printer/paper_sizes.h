// The paper catalogue's part in generating a description file: the PaperSize
// feature block, the spooler's user forms of the form sizes, and reading the
// current paper selection back from a description file.
#pragma once

#include <cstddef>

#include "printer/gpd_request.h"
#include "printer/paper_forms.h"

// Writes the whole PaperSize feature block (printable areas in `units`) and
// records into *forms which user forms of the form sizes it wants, for
// ApplyPaperForms on request->printername once the file is replaced. Trims
// the request's papersizeinclude and defpapersize first.
void WritePaperSizeFeature(GeneratorRequest* request, MasterUnits units, GpdOutput* output,
                           PaperFormChanges* forms);

// Characters the generator provides for a read-back include list: every
// catalogue name with its separator, and 260 more.
size_t PaperIncludeCapacity();

// Fills request->papersizeinclude (room for includeCapacity characters) and
// request->defpapersize (room for 260), both empty beforehand, from the
// first PaperSize feature of the template: the catalogue names of its
// options, each once and followed by a comma, until a name does not fit; and
// the name of its default. The block ends where its braces balance, or at the
// end of the template. When options were found, the form sizes whose user
// forms the spooler holds (asked through request->printername) join the list,
// so that rewriting the feature keeps them.
void ReadBackPaperSelection(const char* templateBytes, size_t size, GeneratorRequest* request,
                            size_t includeCapacity);
