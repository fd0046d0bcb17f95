// Rewrites a printer description file from a generator request.
#pragma once

#include <cstdint>

#include "printer/gpd_request.h"

// The user forms of a regenerated PaperSize feature change on
// request->printername only once the new file has replaced the old one.
// Returns -1 when the description file is missing, empty or unreadable or
// memory runs out, 0 otherwise (also when the file cannot be replaced).
int32_t GenerateGpdFile(GeneratorRequest* request);
