// The paper catalogue's part in generating a description file: the PaperSize
// feature block, the spooler's user forms of the form sizes, and reading the
// current paper selection back from a description file.
#pragma once

#include <cstddef>

#include "printer/gpd_request.h"

// Writes the whole PaperSize feature block (printable areas in `units`) and
// adds or deletes the user forms of the form sizes on request->printername.
// Trims the request's papersizeinclude and defpapersize first.
void WritePaperSizeFeature(GeneratorRequest* request, MasterUnits units, GpdOutput* output);

// Characters the generator provides for a read-back include list: every
// catalogue name with its separator, and 260 more.
size_t PaperIncludeCapacity();

// Fills request->papersizeinclude (room for includeCapacity characters) and
// request->defpapersize (room for 260), both empty beforehand, from the
// PaperSize feature of the template.
void ReadBackPaperSelection(const char* templateBytes, size_t size, GeneratorRequest* request,
                            size_t includeCapacity);
